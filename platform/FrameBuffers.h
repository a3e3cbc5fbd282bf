// A pass-through frame's way in and out of the request's buffers, the same
// for every drive back end: the header read and checked as the port driver
// checks it, the data it carries inline, and the answer written back.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/PortChecks.h"
#include "platform/SatWire.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

// Both buffers hold a whole header of headerBytes.
inline bool buffersHoldHeader(const IoRequest& request, DWORD headerBytes) {
    return request.in && request.inSize >= headerBytes && request.out &&
           request.outSize >= headerBytes;
}

// The data buffer of a frame whose data lies at offset in the buffer of its
// direction: the data-out bytes as sent, or a zeroed data-in buffer. A
// buffer of its own, as input and output may be the same.
inline std::vector<uint8_t> frameData(const IoRequest& request, uint64_t offset, ULONG length,
                                      PortTransfer transfer) {
    if (transfer == PortTransfer::Out)
        return std::vector<uint8_t>(request.in + offset, request.in + offset + length);
    if (transfer == PortTransfer::In)
        return std::vector<uint8_t>(length, 0);
    return {};
}

// Inline data lies behind the header and inside the buffer of its direction.
inline bool inlineDataFits(const IoRequest& request, DWORD headerBytes, uint64_t offset,
                           ULONG length, PortTransfer transfer) {
    if (transfer == PortTransfer::None)
        return true;
    const DWORD room = transfer == PortTransfer::In ? request.outSize : request.inSize;
    return offset >= headerBytes && offset + length <= room;
}

// An ATA_PASS_THROUGH_EX or _DIRECT header from the request, with the port
// driver's checks. False: the request is refused (ERROR_INVALID_PARAMETER).
template <class Header>
bool readAtaFrame(const IoRequest& request, uint32_t maxTransfer, Header& header,
                  AtaFrameFields& fields, PortTransfer& transfer) {
    constexpr DWORD kHeader = sizeof(Header);
    if (!buffersHoldHeader(request, kHeader))
        return false;
    std::memcpy(&header, request.in, kHeader);
    fields = ataFrameFields(header);
    return checkAtaHeader(fields, kHeader, maxTransfer, transfer);
}

// A SCSI_PASS_THROUGH header from the request, with the port driver's
// checks. False: the request is refused (ERROR_INVALID_PARAMETER).
inline bool readScsiFrame(const IoRequest& request, uint32_t maxTransfer, SCSI_PASS_THROUGH& header,
                          PortTransfer& transfer) {
    constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);
    if (!buffersHoldHeader(request, kHeader))
        return false;
    std::memcpy(&header, request.in, kHeader);
    return checkScsiFrame(header, request, maxTransfer, transfer);
}

// The output registers go back in the header's task files: Error in the
// features position and Status in the command position of the current one;
// the high-order bytes of a 48-bit command in the previous one, which is
// left alone otherwise.
template <class Header> void putReturnedRegisters(Header& h, const satwire::AtaOutputRegisters& r) {
    h.CurrentTaskFile[TaskError] = r.error;
    h.CurrentTaskFile[TaskCount] = r.count;
    h.CurrentTaskFile[TaskLbaLow] = r.lbaLow;
    h.CurrentTaskFile[TaskLbaMid] = r.lbaMid;
    h.CurrentTaskFile[TaskLbaHigh] = r.lbaHigh;
    h.CurrentTaskFile[TaskDevice] = r.device;
    h.CurrentTaskFile[TaskStatus] = r.status;
    if (r.extend) {
        h.PreviousTaskFile[TaskCount] = r.countHigh;
        h.PreviousTaskFile[TaskLbaLow] = r.lbaLowHigh;
        h.PreviousTaskFile[TaskLbaMid] = r.lbaMidHigh;
        h.PreviousTaskFile[TaskLbaHigh] = r.lbaHighHigh;
    }
}

// Writes the answer of an ATA frame read by readAtaFrame: the output
// registers, the data bytes that moved in DataTransferLength, the header.
template <class Header>
void putAtaAnswer(Header& h, const satwire::AtaOutputRegisters& r, size_t transferred,
                  IoRequest& request) {
    putReturnedRegisters(h, r);
    h.DataTransferLength = static_cast<ULONG>(transferred);
    std::memcpy(request.out, &h, sizeof(Header));
    request.bytesReturned = sizeof(Header);
}

// The data-in bytes that moved, behind an ATA_PASS_THROUGH_EX header written
// by putAtaAnswer; the rest of the caller's data area stays as it was, and
// without data the header alone is returned.
inline void putInlineDataIn(IoRequest& request, uint64_t offset, const uint8_t* data,
                            size_t transferred) {
    if (transferred == 0)
        return;
    std::memcpy(request.out + offset, data, transferred);
    request.bytesReturned = static_cast<DWORD>(offset + transferred);
}

// What a SCSI frame's command did, to be written back.
struct ScsiOutcome {
    UCHAR status = SCSISTAT_GOOD;
    const uint8_t* dataIn = nullptr; // the data-in buffer; null for other directions
    size_t transferred = 0;
    const std::vector<uint8_t>* sense = nullptr;
};

// Writes the answer of a SCSI frame read by readScsiFrame: its status and
// transferred length, with CHECK CONDITION what fits of the sense, the
// data-in bytes that moved, and as bytes returned the end of the furthest.
inline void putScsiAnswer(SCSI_PASS_THROUGH& header, IoRequest& request,
                          const ScsiOutcome& outcome) {
    constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);
    const uint32_t offset = header.DataBufferOffset;
    header.ScsiStatus = outcome.status;
    header.DataTransferLength = static_cast<ULONG>(outcome.transferred);
    size_t senseBytes = 0;
    // CHECK CONDITION may come without sense bytes: nothing to copy then.
    if (outcome.status == SCSISTAT_CHECK_CONDITION && outcome.sense)
        senseBytes = std::min<size_t>(header.SenseInfoLength, outcome.sense->size());
    if (senseBytes > 0)
        std::memcpy(request.out + header.SenseInfoOffset, outcome.sense->data(), senseBytes);
    header.SenseInfoLength = static_cast<UCHAR>(senseBytes);
    std::memcpy(request.out, &header, kHeader);

    uint64_t returned = kHeader;
    if (outcome.dataIn && outcome.transferred > 0) {
        std::memcpy(request.out + offset, outcome.dataIn, outcome.transferred);
        returned = std::max<uint64_t>(returned, uint64_t(offset) + outcome.transferred);
    }
    if (senseBytes > 0)
        returned = std::max<uint64_t>(returned, uint64_t(header.SenseInfoOffset) + senseBytes);
    request.bytesReturned = static_cast<DWORD>(returned);
}

} // namespace platform
