// SECURITY ERASE PREPARE (F3h) and SECURITY ERASE UNIT (F4h) in the caller's
// frame of either form. The caller puts the erase sector (control word and
// password) into the data area; an ATA frame's header holds the drive's
// answer afterwards.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"

#include <cstring>

namespace {

using namespace frames;

constexpr uint8_t kPrepareTaskFile[kTaskFileBytes] = {0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0xF3, 0x00};
constexpr uint8_t kUnitTaskFile[kTaskFileBytes] = {0x00, 0x00, 0x00, 0x00,
                                                   0x00, 0x00, 0xF4, 0x00}; // count 0
// The SCSI forms: the data-out SAT block of the same registers.
constexpr uint8_t kPrepareCdb[kSatCdbBytes] = {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3, 0x00};
constexpr uint8_t kUnitCdb[kSatCdbBytes] = {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x00};

constexpr ULONG kAtaTimeoutSeconds = 10;
constexpr ULONG kScsiEraseTimeoutSeconds = 100;

// UNIT waits the longer of its own time-out and the caller's.
ULONG unitTimeout(ULONG own, uint32_t asked) {
    return asked > own ? asked : own;
}

constexpr fixed::ErrorLine kPrepareLine{"SecureErase ERROR prep ioctl fail ", errorlines::kDecimal};
constexpr fixed::ErrorLine kUnitLine{"SecureErase ERROR erase unit ioctl fail ",
                                     errorlines::kDecimal};

} // namespace

bool DriveCommands::SecureErasePrepareAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize) {
    // No data: only the header is used.
    if (!fixed::frameHolds(log, kPrepareLine, ataFrame, frameSize, kAtaHeaderBytes))
        return false;
    fixed::putAtaHeader(ataFrame, {kPrepareTaskFile, 0, 0, kAtaTimeoutSeconds, 0});
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, ataFrame, kAtaHeaderBytes, kAtaHeaderBytes,
                       log, kPrepareLine);
}

bool DriveCommands::SecureEraseUnitAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize,
                                       uint32_t timeoutSeconds) {
    if (!fixed::frameHolds(log, kUnitLine, ataFrame, frameSize, kAtaFrameBytes))
        return false;
    fixed::putAtaHeader(ataFrame,
                        {kUnitTaskFile, ATA_FLAGS_DATA_OUT, kSectorBytes,
                         unitTimeout(kAtaTimeoutSeconds, timeoutSeconds), kAtaHeaderBytes});
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, ataFrame, kAtaFrameBytes, kAtaHeaderBytes,
                       log, kUnitLine);
}

bool DriveCommands::SecureErasePrepareScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize) {
    // The command clears the whole 556-byte frame, so it needs all of it.
    if (!fixed::frameHolds(log, kPrepareLine, scsiFrame, frameSize, kScsiFrameBytes))
        return false;
    std::memset(scsiFrame, 0, kScsiFrameBytes);
    fixed::putScsiHeader(scsiFrame, {kPrepareCdb, kSatCdbBytes, SCSI_IOCTL_DATA_OUT, 0,
                                     kScsiEraseTimeoutSeconds, 0});
    return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, scsiFrame, kScsiHeaderBytes,
                       kScsiHeaderBytes, log, kPrepareLine);
}

bool DriveCommands::SecureEraseUnitScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                                        uint32_t timeoutSeconds) {
    if (!fixed::frameHolds(log, kUnitLine, scsiFrame, frameSize, kScsiFrameBytes))
        return false;
    fixed::putScsiHeader(scsiFrame,
                         {kUnitCdb, kSatCdbBytes, SCSI_IOCTL_DATA_OUT, kSectorBytes,
                          unitTimeout(kScsiEraseTimeoutSeconds, timeoutSeconds), kScsiHeaderBytes});
    return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, scsiFrame, kScsiFrameBytes, kScsiHeaderBytes,
                       log, kUnitLine);
}
