// The drive scan. This build lists no drive yet: it reports its start and
// end as a scan does on a machine without the maker's drives, and publishes
// an empty table.
#include "engine/QCDevice.h"

void QCDevice::EnumerateDrives() {
    log.Write("Enumeration: Started\r\n");
    commands.log = &log;
    SendStatus(StatusScanningDrives);
    PublishDriveTable(nullptr, 0);
    log.Write("Enumeration: Complete\r\n");
    SendStatus(StatusClear);
    SendStatus(StatusScanComplete);
}
