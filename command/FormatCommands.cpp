// The format write of the sector-alignment format: the caller's format sector
// as the SCT key sector of SctFormat, by SMART WRITE LOG to log E0h, in the
// caller's ATA frame, whose header then holds the drive's answer.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"

#include <cstring>

namespace {

using namespace frames;

constexpr ULONG kTimeoutSeconds = 10;
// Action code of the key sector, little-endian in bytes 0-1.
constexpr uint16_t kSctFormat = 0xC003;

constexpr fixed::ErrorLine kLine{"WriteFormat ERROR Format write request ioctl fail ",
                                 errorlines::kDecimal};

} // namespace

bool DriveCommands::WriteFormatRequest(HANDLE drive, const uint8_t* formatSector512,
                                       uint8_t* ataFrame, uint32_t frameSize) {
    if (formatSector512 == nullptr)
        return fixed::fail(log, kLine, ERROR_INVALID_PARAMETER);
    if (!fixed::frameHolds(log, kLine, ataFrame, frameSize, kAtaFrameBytes))
        return false;
    uint8_t* sector = ataFrame + kAtaHeaderBytes;
    // The caller may hand the frame's own data area as its sector.
    std::memmove(sector, formatSector512, kSectorBytes);
    sector[0] = kSctFormat & 0xFF;
    sector[1] = kSctFormat >> 8;
    fixed::putAtaHeader(ataFrame, {kSctKeySectorWriteTaskFile, ATA_FLAGS_DATA_OUT, kSectorBytes,
                                   kTimeoutSeconds, kAtaHeaderBytes});
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, ataFrame, kAtaFrameBytes, kAtaHeaderBytes,
                       log, kLine);
}
