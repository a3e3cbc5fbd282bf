// The step of EventReadSmart: SMART READ DATA from the requested drive into
// an engine-owned copy in its record. A read that fails for any reason ends
// silently; the dialog simply gets no report.
#include "engine/QCDevice.h"

#include <cstring>

namespace {

constexpr int kTimeoutSeconds = 10;
constexpr uint8_t kDirectionRead = 0;

// SMART READ DATA: features D0h, the SMART signature in LBA mid/high.
constexpr uint8_t kSmartReadTaskFile[16] = {0xD0, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00};
// The same in a SAT ATA PASS-THROUGH(16) block: PIO data-in, one block.
constexpr uint8_t kSmartReadCdb[16] = {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00,
                                       0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};

} // namespace

void QCDevice::ReadSmartData() {
    const int index = currentDrive;
    DriveRecord record;
    // A scan since the request may have put another drive at the index; its
    // data must not land in that drive's record (silent, like every failure).
    const bool sameDrive = RequestedDriveIsCurrent() && CopyRecord(index, &record);
    if (sameDrive && OpenDrive(record.path) == 0 && !SmartEnable()) {
        const DriveTransport transport = commands.GetTransport(driveHandle);
        command.lastResult = 0;
        command.timeoutSeconds = kTimeoutSeconds;
        command.sectorCount = 1;
        bool sent = true;
        if (transport == TransportAta) {
            std::memcpy(command.taskFile, kSmartReadTaskFile, sizeof kSmartReadTaskFile);
            command.lastResult =
                commands.DriveCommandAta(driveHandle, command.taskFile, command.timeoutSeconds,
                                         command.sectorCount, command.dataIn, kDirectionRead);
        } else if (transport == TransportScsi) {
            std::memcpy(command.taskFile, kSmartReadCdb, sizeof kSmartReadCdb);
            std::memset(command.dataOut, 0, sizeof command.dataOut);
            command.lastResult = commands.DriveCommandScsi(
                driveHandle, command.taskFile, command.dataOut, command.timeoutSeconds,
                command.sectorCount, command.dataIn, kDirectionRead);
        } else {
            sent = false;
        }
        if (sent && command.lastResult == 0 && StoreSmartData(index, command.dataIn)) {
            log.Write("ReadSmartData Success\r\n\r\n");
            SendStatus(StatusSmartDataReady);
        }
    }
    CloseDrive();
    busy = false;
}
