// What the fixed-purpose commands share: filling the header of a frame
// (theirs or the caller's), the guard that refuses a caller's frame too small
// for what the command sends or reads, and the one request with its error line.
#pragma once

#include "command/PassThroughFrames.h"
#include "platform/win32.h"

#include <cstdint>

class DeviceLog;

namespace fixed {

// A command's error line: its fixed text and the base of its number.
struct ErrorLine {
    const char* text;
    int base;
};

// Writes the line with the error code and answers false.
bool fail(DeviceLog* log, const ErrorLine& line, DWORD error);

// A caller's frame must exist and hold `needed` bytes (header and data);
// otherwise the command's line with ERROR_INVALID_PARAMETER (no frame) or
// ERROR_INSUFFICIENT_BUFFER (too small), false, and nothing is sent.
bool frameHolds(DeviceLog* log, const ErrorLine& line, const uint8_t* frame, uint32_t frameSize,
                uint64_t needed);

// The ATA_PASS_THROUGH_EX header fields a command names; the rest are zero.
struct AtaHeader {
    const uint8_t* taskFile; // 8 bytes
    USHORT ataFlags;
    ULONG dataBytes;
    ULONG timeoutSeconds;
    ULONG dataBufferOffset;
};
void putAtaHeader(uint8_t* frame, const AtaHeader& h);

// The SCSI_PASS_THROUGH header fields a command names; the rest are zero.
struct ScsiHeader {
    const uint8_t* cdb;
    UCHAR cdbLength;
    UCHAR dataIn;
    ULONG dataBytes;
    ULONG timeoutSeconds;
    ULONG dataBufferOffset;
};
void putScsiHeader(uint8_t* frame, const ScsiHeader& h);

// One DeviceIoControl with the frame as input (inBytes) and output
// (outBytes); on failure the line with GetLastError and false.
bool send(HANDLE drive, DWORD code, uint8_t* frame, uint64_t inBytes, uint64_t outBytes,
          DeviceLog* log, const ErrorLine& line);

} // namespace fixed
