// The ATA frames through SG_IO.
#include "platform/linux/PassThroughFrames.h"

#include "platform/FrameBuffers.h"
#include "platform/linux/SatCommand.h"
#include "platform/linux/SatSense.h"
#include "platform/linux/SgIo.h"

#include <cstring>
#include <vector>

namespace linuxdrives {

namespace {

using platform::AtaFrameFields;

sat::Direction directionOf(platform::PortTransfer transfer) {
    return transfer == platform::PortTransfer::In    ? sat::Direction::In
           : transfer == platform::PortTransfer::Out ? sat::Direction::Out
                                                     : sat::Direction::None;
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

} // namespace

bool ataPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_EX);
    ATA_PASS_THROUGH_EX header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    if (!platform::readAtaFrame(request, disk.maxTransferBytes, header, f, transfer) ||
        !platform::inlineDataFits(request, kHeader, header.DataBufferOffset, f.dataLength,
                                  transfer)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const sat::Direction direction = directionOf(transfer);
    const uint64_t offset = header.DataBufferOffset;
    std::vector<uint8_t> data = platform::frameData(request, offset, f.dataLength, transfer);

    sat::ReturnedRegisters registers;
    if (!runTaskFile(disk, f, direction, data.data(), registers, error))
        return false;
    platform::putReturnedRegisters(header, registers);
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    if (direction == sat::Direction::In) {
        std::memcpy(request.out + offset, data.data(), data.size());
        request.bytesReturned = static_cast<DWORD>(offset + f.dataLength);
    }
    return true;
}

bool ataPassThroughDirect(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_DIRECT);
    ATA_PASS_THROUGH_DIRECT header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    if (!platform::readAtaFrame(request, disk.maxTransferBytes, header, f, transfer) ||
        (transfer != platform::PortTransfer::None && header.DataBuffer == nullptr)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    sat::ReturnedRegisters registers;
    if (!runTaskFile(disk, f, directionOf(transfer), static_cast<uint8_t*>(header.DataBuffer),
                     registers, error))
        return false;
    platform::putReturnedRegisters(header, registers);
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    return true;
}

} // namespace linuxdrives
