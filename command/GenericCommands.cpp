// The generic one-sector commands: an ATA task file through the ATA
// pass-through, or a SAT command block through the SCSI pass-through.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"
#include "command/HeapFrame.h"
#include "command/PassThroughFrames.h"
#include "command/ReturnedStatus.h"

#include <cstring>

namespace {

using namespace frames;

constexpr uint8_t kDirectionRead = 0;
constexpr uint8_t kDirectionWrite = 1;

// The frame holds one data sector; every caller moves one.
constexpr uint32_t kSectorsPerCommand = 1;

constexpr char kFailedLine[] = "DriveCommand failed: errorcode";
constexpr char kTaskFileStatusLine[] = "DriveCommand ERROR taskfile status";
constexpr char kScsiStatusLine[] = "DriveCommand ERROR scsi status";

// Result of a command the drive itself refused.
constexpr double kDriveRefused = 1;

double failed(DeviceLog* log, DWORD error) {
    errorlines::writeNumberLine(log, kFailedLine, error, errorlines::kDriveCommandBase);
    return error;
}

double failedRequest(DeviceLog* log) {
    return failed(log, GetLastError());
}

void setAtaHeader(uint8_t* frame, USHORT ataFlags, uint32_t timeoutSeconds,
                  const uint8_t* taskFile16) {
    fixed::putAtaHeader(frame, {taskFile16, ataFlags, kSectorsPerCommand * kSectorBytes,
                                timeoutSeconds, kAtaHeaderBytes});
}

void setScsiHeader(uint8_t* frame, UCHAR dataIn, const uint8_t* cdb16) {
    fixed::putScsiHeader(frame, {cdb16, kSatCdbBytes, dataIn, kSectorsPerCommand * kSectorBytes,
                                 kScsiTimeoutSeconds, kScsiHeaderBytes});
}

} // namespace

double DriveCommands::DriveCommandAta(HANDLE drive, const uint8_t* taskFile16,
                                      uint32_t timeoutSeconds, uint32_t sectorCount,
                                      uint8_t* buffer512, uint8_t direction) {
    if (direction != kDirectionRead && direction != kDirectionWrite)
        return 0; // nothing to send
    // The frame carries one sector and the caller's buffer holds one: any
    // other count is refused before anything reaches the drive.
    if (sectorCount != kSectorsPerCommand || taskFile16 == nullptr ||
        (direction == kDirectionRead && buffer512 == nullptr))
        return failed(log, ERROR_INVALID_PARAMETER);

    HeapFrame frame(kAtaFrameBytes);
    if (!frame)
        return failed(log, ERROR_NOT_ENOUGH_MEMORY);
    uint8_t* bytes = frame.data();
    DWORD returned = 0;

    if (direction == kDirectionRead) {
        setAtaHeader(bytes, ATA_FLAGS_DATA_IN, timeoutSeconds, taskFile16);
        if (!DeviceIoControl(drive, IOCTL_ATA_PASS_THROUGH, bytes, kAtaHeaderBytes, bytes,
                             kAtaFrameBytes, &returned, nullptr))
            return failedRequest(log);
        // A drive that aborted the read (ERR or DF in Status) sent no
        // sector, and one that moved less than the sector sent part of one:
        // the data area is not the drive's and is not handed over.
        if (AtaStatusRefused(ReturnedAtaStatus(bytes)) || ReturnedAtaLength(bytes) < kSectorBytes) {
            errorlines::writeNumberLine(log, kTaskFileStatusLine, ReturnedAtaError(bytes),
                                        errorlines::kDriveCommandBase);
            return kDriveRefused;
        }
        std::memcpy(buffer512, bytes + kAtaHeaderBytes, kSectorBytes);
        return 0;
    }

    setAtaHeader(bytes, ATA_FLAGS_DATA_OUT, timeoutSeconds, taskFile16);
    std::memcpy(bytes + kAtaHeaderBytes, taskFile16 + kPayloadOffset, kPayloadBytes);
    if (!DeviceIoControl(drive, IOCTL_ATA_PASS_THROUGH, bytes, kAtaFrameBytes, bytes,
                         kAtaHeaderBytes, &returned, nullptr))
        return failedRequest(log);
    const uint8_t errorRegister = bytes[kAtaErrorRegister];
    if (errorRegister != 0) {
        errorlines::writeNumberLine(log, kTaskFileStatusLine, errorRegister,
                                    errorlines::kDriveCommandBase);
        return kDriveRefused;
    }
    return 0;
}

double DriveCommands::DriveCommandScsi(HANDLE drive, const uint8_t* cdb16, const uint8_t* payload,
                                       uint32_t timeoutSeconds, uint32_t sectorCount,
                                       uint8_t* buffer512, uint8_t direction) {
    // The time-out and the sector count are not used: the command always
    // waits kScsiTimeoutSeconds and moves one sector.
    if (direction != kDirectionRead && direction != kDirectionWrite)
        return 0;
    if (cdb16 == nullptr || (direction == kDirectionRead && buffer512 == nullptr) ||
        (direction == kDirectionWrite && payload == nullptr))
        return failed(log, ERROR_INVALID_PARAMETER);

    HeapFrame frame(kScsiFrameBytes);
    if (!frame)
        return failed(log, ERROR_NOT_ENOUGH_MEMORY);
    uint8_t* bytes = frame.data();
    DWORD returned = 0;

    if (direction == kDirectionRead) {
        setScsiHeader(bytes, SCSI_IOCTL_DATA_IN, cdb16);
        if (!DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH, bytes, kScsiHeaderBytes, bytes,
                             kScsiFrameBytes, &returned, nullptr))
            return failedRequest(log);
    } else {
        setScsiHeader(bytes, SCSI_IOCTL_DATA_OUT, cdb16);
        std::memcpy(bytes + kScsiHeaderBytes, payload, kPayloadBytes);
        if (!DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH, bytes, kScsiFrameBytes, bytes,
                             kScsiHeaderBytes, &returned, nullptr))
            return failedRequest(log);
    }

    // A SAT translator reports a command the drive refused as CHECK CONDITION
    // on a request that itself succeeded; the sector is then not the drive's,
    // nor is it after a read that moved less than the sector.
    const uint8_t scsiStatus = bytes[kScsiStatusOffset];
    const bool shortRead = direction == kDirectionRead && ReturnedScsiLength(bytes) < kSectorBytes;
    if (scsiStatus != SCSISTAT_GOOD || shortRead) {
        errorlines::writeNumberLine(log, kScsiStatusLine, scsiStatus,
                                    errorlines::kDriveCommandBase);
        return kDriveRefused;
    }
    if (direction == kDirectionRead)
        std::memcpy(buffer512, bytes + kScsiHeaderBytes, kSectorBytes);
    return 0;
}
