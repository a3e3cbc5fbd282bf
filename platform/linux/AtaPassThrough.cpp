// The ATA frames through SG_IO.
#include "platform/linux/PassThroughFrames.h"

#include "platform/PortChecks.h"
#include "platform/linux/SatCommand.h"
#include "platform/linux/SatSense.h"
#include "platform/linux/SgIo.h"

#include <cstring>
#include <vector>

namespace linuxdrives {

namespace {

using platform::AtaFrameFields;

// The port driver's checks on the header, in SAT's terms.
bool checkHeader(const AtaFrameFields& f, USHORT expectedLength, uint32_t maxTransfer,
                 sat::Direction& direction) {
    platform::PortTransfer transfer = platform::PortTransfer::None;
    if (!platform::checkAtaHeader(f, expectedLength, maxTransfer, transfer))
        return false;
    direction = transfer == platform::PortTransfer::In    ? sat::Direction::In
                : transfer == platform::PortTransfer::Out ? sat::Direction::Out
                                                          : sat::Direction::None;
    return true;
}

bool buffersHoldHeader(const platform::IoRequest& request, DWORD headerBytes) {
    return request.in && request.inSize >= headerBytes && request.out &&
           request.outSize >= headerBytes;
}

sat::TaskFile taskFileOf(const AtaFrameFields& f) {
    sat::TaskFile t;
    std::memcpy(t.current, f.current, 8);
    std::memcpy(t.previous, f.previous, 8);
    t.extend = f.flags & ATA_FLAGS_48BIT_COMMAND;
    t.dma = f.flags & ATA_FLAGS_USE_DMA;
    return t;
}

Transfer transferOf(sat::Direction d) {
    switch (d) {
    case sat::Direction::In:
        return Transfer::FromDevice;
    case sat::Direction::Out:
        return Transfer::ToDevice;
    case sat::Direction::None:
    default:
        return Transfer::None;
    }
}

// What the registers read after a command that came back GOOD without them
// (a data command, sent without CK_COND, or a translator that ignores it):
// Error 0, Status 50h, the rest of the input as a drive leaves it after a
// command that completed.
sat::ReturnedRegisters completedWithoutRegisters(const AtaFrameFields& f) {
    sat::ReturnedRegisters r;
    r.count = f.current[TaskCount];
    r.lbaLow = f.current[TaskLbaLow];
    r.lbaMid = f.current[TaskLbaMid];
    r.lbaHigh = f.current[TaskLbaHigh];
    r.device = f.current[TaskDevice];
    r.status = sat::kStatusCompleted;
    return r;
}

// Runs the task file and reads the registers back. False with the Windows
// error when the request failed.
bool runTaskFile(const DiskChannel& disk, const AtaFrameFields& f, sat::Direction direction,
                 uint8_t* data, sat::ReturnedRegisters& registers, DWORD& error) {
    const std::array<uint8_t, sat::kCdbBytes> cdb = sat::ataPassThrough16(taskFileOf(f), direction);
    SgCommand command;
    command.cdb = cdb.data();
    command.cdbLength = static_cast<uint8_t>(cdb.size());
    command.transfer = transferOf(direction);
    command.data = data;
    command.dataBytes = direction == sat::Direction::None ? 0 : f.dataLength;
    command.timeoutSeconds = f.timeout;
    SgOutcome outcome;
    error = sendSgIo(*disk.calls, disk.fd, command, outcome);
    if (error != ERROR_SUCCESS)
        return false;
    if (outcome.scsiStatus == SCSISTAT_GOOD) {
        registers = completedWithoutRegisters(f);
        return true;
    }
    // CHECK CONDITION is the answer CK_COND asks for on a command that
    // completed (RECOVERED ERROR, 00h/1Dh), and the kernel's answer to any
    // command the drive ended in error (ABORTED COMMAND with the registers):
    // the registers go to the caller, which reads the drive's Error and
    // Status in them. Without registers nothing tells what the drive did.
    if (outcome.scsiStatus == SCSISTAT_CHECK_CONDITION &&
        sat::returnedRegisters(outcome.sense.data(), outcome.sense.size(), registers))
        return true;
    error = ERROR_IO_DEVICE;
    return false;
}

template <class Header> void putRegisters(Header& h, const sat::ReturnedRegisters& r) {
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

} // namespace

bool ataPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_EX);
    if (!buffersHoldHeader(request, kHeader)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    ATA_PASS_THROUGH_EX header;
    std::memcpy(&header, request.in, kHeader);
    const AtaFrameFields f = platform::ataFrameFields(header);
    sat::Direction direction = sat::Direction::None;
    if (!checkHeader(f, kHeader, disk.maxTransferBytes, direction)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // Inline data lies behind the header and inside the buffer of its direction.
    const uint64_t offset = header.DataBufferOffset;
    const uint64_t end = offset + f.dataLength;
    if (direction != sat::Direction::None &&
        (offset < kHeader ||
         end > (direction == sat::Direction::In ? request.outSize : request.inSize))) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }

    // The data goes through a buffer of its own: in and out may be the same.
    std::vector<uint8_t> data;
    if (direction == sat::Direction::Out)
        data.assign(request.in + offset, request.in + end);
    else if (direction == sat::Direction::In)
        data.assign(f.dataLength, 0);

    sat::ReturnedRegisters registers;
    if (!runTaskFile(disk, f, direction, data.data(), registers, error))
        return false;
    putRegisters(header, registers);
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    if (direction == sat::Direction::In) {
        std::memcpy(request.out + offset, data.data(), data.size());
        request.bytesReturned = static_cast<DWORD>(end);
    }
    return true;
}

bool ataPassThroughDirect(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_DIRECT);
    if (!buffersHoldHeader(request, kHeader)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    ATA_PASS_THROUGH_DIRECT header;
    std::memcpy(&header, request.in, kHeader);
    const AtaFrameFields f = platform::ataFrameFields(header);
    sat::Direction direction = sat::Direction::None;
    if (!checkHeader(f, kHeader, disk.maxTransferBytes, direction) ||
        (direction != sat::Direction::None && header.DataBuffer == nullptr)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    sat::ReturnedRegisters registers;
    if (!runTaskFile(disk, f, direction, static_cast<uint8_t*>(header.DataBuffer), registers,
                     error))
        return false;
    putRegisters(header, registers);
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    return true;
}

} // namespace linuxdrives
