// The step of EventScan. A scan is not a drive operation: it neither tests
// nor changes busy.
#include "engine/QCDevice.h"

void QCDevice::HandleScanEvent() {
    EnumerateDrives();
    log.Write("<START>\r\n");
    SendStatus(StatusStarted);
}
