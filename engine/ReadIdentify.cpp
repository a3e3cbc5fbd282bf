// ReadIdentify: IDENTIFY DEVICE of the open drive through the command area,
// in the form the drive's transport takes. The caller's buffer is written
// only when the read went through, so a failed read never looks like data.
#include "engine/QCDevice.h"

#include <cstring>

namespace {

constexpr int kTimeoutSeconds = 10;
constexpr int kSectors = 1;
constexpr uint8_t kDirectionRead = 0;
constexpr size_t kIdentifyBytes = 512;

// IDENTIFY DEVICE (ECh), count 1: features, count, LBA low/mid/high, device,
// command, reserved.
constexpr uint8_t kIdentifyTaskFile[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00};
// The same in SAT ATA PASS-THROUGH(16): PIO data-in, from the drive, counted
// in blocks.
constexpr uint8_t kIdentifyCdb[16] = {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00};

} // namespace

int QCDevice::ReadIdentify(uint8_t* out512) {
    if (out512 == nullptr || driveHandle == INVALID_HANDLE_VALUE || driveHandle == nullptr)
        return 1;
    const DriveTransport transport = commands.GetTransport(driveHandle);
    command.timeoutSeconds = kTimeoutSeconds;
    command.sectorCount = kSectors;

    double result = 0;
    switch (transport) {
    case TransportScsi:
        std::memset(command.dataOut, 0, sizeof command.dataOut);
        std::memcpy(command.taskFile, kIdentifyCdb, sizeof kIdentifyCdb);
        result = commands.DriveCommandScsi(driveHandle, command.taskFile, command.dataOut,
                                           command.timeoutSeconds, command.sectorCount,
                                           command.dataIn, kDirectionRead);
        break;
    case TransportAta:
        std::memset(command.taskFile, 0, sizeof command.taskFile);
        std::memcpy(command.taskFile, kIdentifyTaskFile, sizeof kIdentifyTaskFile);
        result = commands.DriveCommandAta(driveHandle, command.taskFile, kTimeoutSeconds,
                                          command.sectorCount, command.dataIn, kDirectionRead);
        break;
    default:
        return 1;
    }
    if (result != 0)
        return 1;
    std::memcpy(out512, command.dataIn, kIdentifyBytes);
    return 0;
}
