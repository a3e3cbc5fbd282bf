// What a port driver checks on a pass-through frame before any command
// reaches the drive: shared by every drive back end, so the simulated drives
// and the machine's own drives refuse exactly the same frames.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstring>

namespace platform {

constexpr uint32_t kAtaSectorBytes = 512;

enum class PortTransfer { None, In, Out };

// The fields the two frame forms (ATA_PASS_THROUGH_EX and _DIRECT) share.
struct AtaFrameFields {
    USHORT length = 0;
    USHORT flags = 0;
    ULONG dataLength = 0;
    ULONG timeout = 0;
    UCHAR previous[8] = {};
    UCHAR current[8] = {};
};

template <class Header> AtaFrameFields ataFrameFields(const Header& h) {
    AtaFrameFields f;
    f.length = h.Length;
    f.flags = h.AtaFlags;
    f.dataLength = h.DataTransferLength;
    f.timeout = h.TimeOutValue;
    std::memcpy(f.previous, h.PreviousTaskFile, sizeof f.previous);
    std::memcpy(f.current, h.CurrentTaskFile, sizeof f.current);
    return f;
}

// The header's own checks: its length, one direction at most, whole sectors
// within the adapter's limit, and a direction for any data. False: the
// request is refused (ERROR_INVALID_PARAMETER).
inline bool checkAtaHeader(const AtaFrameFields& f, USHORT expectedLength, uint32_t maxTransfer,
                           PortTransfer& transfer) {
    if (f.length != expectedLength)
        return false;
    const bool in = f.flags & ATA_FLAGS_DATA_IN;
    const bool out = f.flags & ATA_FLAGS_DATA_OUT;
    if (in && out)
        return false;
    if (f.dataLength % kAtaSectorBytes != 0 || f.dataLength > maxTransfer)
        return false;
    if (f.dataLength == 0) {
        transfer = PortTransfer::None;
        return true;
    }
    if (!in && !out)
        return false;
    transfer = in ? PortTransfer::In : PortTransfer::Out;
    return true;
}

// The SCSI_PASS_THROUGH frame's checks: header length, CDB length, a known
// direction, the adapter's limit, the sense area and the inline data inside
// the buffers of their direction. False: refused (ERROR_INVALID_PARAMETER).
inline bool checkScsiFrame(const SCSI_PASS_THROUGH& h, const IoRequest& request,
                           uint32_t maxTransfer, PortTransfer& transfer) {
    constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);
    constexpr UCHAR kMaxCdbLength = sizeof(SCSI_PASS_THROUGH::Cdb);
    if (h.Length != kHeader || h.CdbLength == 0 || h.CdbLength > kMaxCdbLength)
        return false;
    if (h.DataIn > SCSI_IOCTL_DATA_UNSPECIFIED || h.DataTransferLength > maxTransfer)
        return false;
    if (h.SenseInfoLength > 0) {
        const uint64_t senseEnd = uint64_t(h.SenseInfoOffset) + h.SenseInfoLength;
        if (h.SenseInfoOffset < kHeader || senseEnd > request.outSize)
            return false;
    }
    if (h.DataTransferLength == 0) {
        transfer = PortTransfer::None;
        return true;
    }
    if (h.DataIn == SCSI_IOCTL_DATA_UNSPECIFIED)
        return false;
    transfer = h.DataIn == SCSI_IOCTL_DATA_IN ? PortTransfer::In : PortTransfer::Out;
    const uint64_t end = uint64_t(h.DataBufferOffset) + h.DataTransferLength;
    const DWORD room = transfer == PortTransfer::In ? request.outSize : request.inSize;
    return h.DataBufferOffset >= kHeader && end <= room;
}

} // namespace platform
