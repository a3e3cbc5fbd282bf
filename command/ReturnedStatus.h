// What the drive answered, read from the header of a caller's frame after a
// fixed-purpose command returned true. The commands report only whether the
// request went through; a caller that changes a drive (format, erase,
// firmware, BIOS, reset) reads here whether the drive took the command.
//
// ATA frames are ATA_PASS_THROUGH_EX headers: on return the task file holds
// the output registers, Error in the features position and Status in the
// command position. SCSI frames are SCSI_PASS_THROUGH headers: a SAT
// translator reports a refused ATA command as CHECK CONDITION in ScsiStatus
// on a request that itself succeeded.
//
// The values mean something only after a request that went through: after a
// failed one the header still holds what was sent.
#pragma once

#include "command/DriveTransport.h"
#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace returned {

constexpr size_t kAtaErrorByte = offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile) + TaskError;
constexpr size_t kAtaStatusByte = offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile) + TaskStatus;
constexpr size_t kScsiStatusByte = offsetof(SCSI_PASS_THROUGH, ScsiStatus);
// DataTransferLength on return: the bytes that moved (less than sent after
// a short transfer).
constexpr size_t kAtaLengthByte = offsetof(ATA_PASS_THROUGH_EX, DataTransferLength);
constexpr size_t kScsiLengthByte = offsetof(SCSI_PASS_THROUGH, DataTransferLength);
constexpr uint8_t kAtaStatusErr = 0x01; // ERR: the command failed, Error says why
constexpr uint8_t kAtaStatusDf = 0x20;  // DF: device fault, the command did not complete

static_assert(kAtaErrorByte == 32 && kAtaStatusByte == 38 && kScsiStatusByte == 2,
              "returned-status positions of the 32-bit frames");
static_assert(kAtaLengthByte == 8 && kScsiLengthByte == 12,
              "returned-length positions of the 32-bit frames");

inline ULONG lengthAt(const uint8_t* frame, size_t byte) {
    ULONG length = 0;
    std::memcpy(&length, frame + byte, sizeof length);
    return length;
}

} // namespace returned

// The returned Error register of an ATA frame (0: no error).
inline uint8_t ReturnedAtaError(const uint8_t* ataFrame) {
    return ataFrame[returned::kAtaErrorByte];
}

// The returned Status register of an ATA frame.
inline uint8_t ReturnedAtaStatus(const uint8_t* ataFrame) {
    return ataFrame[returned::kAtaStatusByte];
}

// The returned ScsiStatus of a SCSI frame (SCSISTAT_GOOD: accepted).
inline uint8_t ReturnedScsiStatus(const uint8_t* scsiFrame) {
    return scsiFrame[returned::kScsiStatusByte];
}

// The data bytes an ATA frame's command moved, as the port driver returned them.
inline ULONG ReturnedAtaLength(const uint8_t* ataFrame) {
    return returned::lengthAt(ataFrame, returned::kAtaLengthByte);
}

// The data bytes a SCSI frame's command moved.
inline ULONG ReturnedScsiLength(const uint8_t* scsiFrame) {
    return returned::lengthAt(scsiFrame, returned::kScsiLengthByte);
}

// Whether a returned ATA Status register says the drive refused the command:
// ERR or DF set. The Error register means something only with ERR set: a
// drive answering DEVICE RESET puts its diagnostic code there (01h, no
// error) with ERR clear.
inline bool AtaStatusRefused(uint8_t status) {
    return (status & (returned::kAtaStatusErr | returned::kAtaStatusDf)) != 0;
}

// Whether the drive refused the command of a frame of the given form: an ATA
// frame whose Status has ERR or DF, a SCSI frame whose status is not GOOD. A
// frame of no known form, or no frame, counts as refused: nothing was
// accepted.
inline bool DriveRefused(const uint8_t* frame, DriveTransport transport) {
    if (frame == nullptr)
        return true;
    switch (transport) {
    case TransportAta:
        return AtaStatusRefused(ReturnedAtaStatus(frame));
    case TransportScsi:
        return ReturnedScsiStatus(frame) != SCSISTAT_GOOD;
    default:
        return true;
    }
}
