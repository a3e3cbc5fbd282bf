/*
 * Checks, fills and sends pass-through frames for the fixed-purpose commands. A command first has
 * the frame size checked, then writes the header over the start of the frame, then sends it; a
 * failing check or request ends in the same logged line and a false result. Nothing is kept
 * between calls.
 */
#include "command/FixedFrames.h"

#include "command/ErrorLines.h"

#include <cstring>
#include <limits>

namespace fixed {

bool fail(DeviceLog* log, const ErrorLine& line, DWORD error) {
    errorlines::writeNumberLine(log, line.text, error, line.base);
    return false;
}

bool frameHolds(DeviceLog* log, const ErrorLine& line, const uint8_t* frame, uint32_t frameSize,
                uint64_t needed) {
    if (frame == nullptr)
        return fail(log, line, ERROR_INVALID_PARAMETER);
    // The needed size is 64-bit, so a large block count cannot wrap round and pass as small.
    if (frameSize < needed)
        return fail(log, line, ERROR_INSUFFICIENT_BUFFER);
    return true;
}

void putAtaHeader(uint8_t* frame, const AtaHeader& h) {
    // Filled as a zeroed local and copied, so the byte frame needs no alignment and nothing from
    // an earlier answer survives in the header; the data behind it is untouched.
    ATA_PASS_THROUGH_EX header{};
    header.Length = frames::kAtaHeaderBytes;
    header.AtaFlags = h.ataFlags;
    header.DataTransferLength = h.dataBytes;
    header.TimeOutValue = h.timeoutSeconds;
    header.DataBufferOffset = h.dataBufferOffset;
    std::memcpy(header.CurrentTaskFile, h.taskFile, frames::kTaskFileBytes);
    std::memcpy(frame, &header, sizeof header);
}

void putScsiHeader(uint8_t* frame, const ScsiHeader& h) {
    SCSI_PASS_THROUGH header{};
    header.Length = frames::kScsiHeaderBytes;
    header.CdbLength = h.cdbLength;
    header.DataIn = h.dataIn;
    header.DataTransferLength = h.dataBytes;
    header.TimeOutValue = h.timeoutSeconds;
    header.DataBufferOffset = h.dataBufferOffset;
    // The length must not exceed the 16 bytes of Cdb; a 6-byte block leaves the other ten zero.
    std::memcpy(header.Cdb, h.cdb, h.cdbLength);
    std::memcpy(frame, &header, sizeof header);
}

bool send(HANDLE drive, DWORD code, uint8_t* frame, uint64_t inBytes, uint64_t outBytes,
          DeviceLog* log, const ErrorLine& line) {
    // The guards keep every length inside the caller's 32-bit frame size.
    constexpr uint64_t kMax = std::numeric_limits<DWORD>::max();
    if (inBytes > kMax || outBytes > kMax)
        return fail(log, line, ERROR_INVALID_PARAMETER);
    DWORD returned = 0;
    if (!DeviceIoControl(drive, code, frame, static_cast<DWORD>(inBytes), frame,
                         static_cast<DWORD>(outBytes), &returned, nullptr))
        return fail(log, line, GetLastError());
    return true;
}

} // namespace fixed
