// The step of EventFormat: read the drive's format data, log it, and write it
// back with the requested sector alignment. The drive's vendor functions are
// unlocked first; every failure ends with StatusFormatFailed.
#include "engine/FormatData.h"
#include "engine/QCDevice.h"

#include <QString>

namespace {

// The previous format, as the drive reported it. Words 6-9 are joined with
// the first word as the high half here, and the two 32-bit values print as
// signed numbers: the block has always read so, and logs are compared by it.
QString previousFormatBlock(const uint8_t* sector) {
    using namespace formatdata;
    return QString::asprintf("Previous Format Data:\r\n   Life in seconds  %d\r\n   Logical "
                             "Capacity %d\r\n   Sector Size      %d\r\n   Sector Alignment %d\r\n",
                             static_cast<int32_t>(highWordFirst(sector, kLifeWord)),
                             static_cast<int32_t>(highWordFirst(sector, kCapacityWord)),
                             static_cast<int>(word(sector, kSectorSizeWord)),
                             static_cast<int>(word(sector, kAlignmentWord)));
}

} // namespace

void QCDevice::FormatDrive() {
    // Nothing goes to a drive that is not the one the request was made for,
    // nor to the boot drive: its new alignment would move the system's data.
    DriveRecord record;
    if (!CheckRequestedDrive("FormatDrive", &record) || RefusedAsBootDrive(record, "FormatDrive")) {
        SendStatus(StatusFormatFailed);
        busy = false;
        return;
    }
    const bool opened = OpenDrive(record.path) == 0;
    SendStatus(StatusFormatStarted);

    uint8_t sector[formatdata::kSectorBytes] = {};
    bool failed = !opened || SmartEnable() || DiagUnlock() || ReadFormat(sector);
    // Without format data there is no previous format to report.
    if (!failed)
        log.Write(previousFormatBlock(sector));
    formatdata::setWord(sector, formatdata::kFunctionWord, formatdata::kWriteFunction);
    formatdata::setWord(sector, formatdata::kAlignmentWord,
                        static_cast<uint16_t>(requestedAlignment & 0xFFFF));

    if (!failed)
        failed = WriteFormat(sector);
    SendStatus(failed ? StatusFormatFailed : StatusFormatComplete);
    CloseDrive();
    busy = false;
}
