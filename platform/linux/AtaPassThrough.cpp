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

// What a task file did: the registers read back and the data bytes moved.
struct TaskFileAnswer {
    sat::ReturnedRegisters registers;
    uint32_t transferred = 0;
};

// Runs the task file and reads the registers back. False with the Windows
// error when the request failed; nothing the kernel put in `data` is the
// drive's then.
bool runTaskFile(const DiskChannel& disk, const AtaFrameFields& f, sat::Direction direction,
                 uint8_t* data, TaskFileAnswer& answer, DWORD& error) {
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
    answer.transferred = outcome.transferred;
    if (outcome.scsiStatus == SCSISTAT_GOOD) {
        answer.registers = completedWithoutRegisters(f);
        return true;
    }
    // A CHECK CONDITION carries the drive's answer only where SAT says so:
    // CK_COND's RECOVERED ERROR with ATA PASS-THROUGH INFORMATION AVAILABLE,
    // or the registers of a command the drive ended in error (ERR or DF),
    // which go to the caller as they are. Anything else is the kernel's own
    // end of the command (libata reports a time-out or a reset so, with the
    // registers of no answer): the request fails.
    if (outcome.scsiStatus == SCSISTAT_CHECK_CONDITION) {
        switch (sat::ataAnswerOf(outcome.sense.data(), outcome.sense.size(), answer.registers)) {
        case sat::AtaAnswer::Refused:
            // Whatever the kernel counts as moved, a refused command hands
            // no data over.
            answer.transferred = 0;
            return true;
        case sat::AtaAnswer::Completed:
            return true;
        case sat::AtaAnswer::None:
            break;
        }
    }
    error = outcome.ranOutOfTime ? ERROR_SEM_TIMEOUT : ERROR_IO_DEVICE;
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

    TaskFileAnswer answer;
    if (!runTaskFile(disk, f, direction, data.data(), answer, error))
        return false;
    platform::putAtaAnswer(header, answer.registers, answer.transferred, request);
    if (direction == sat::Direction::In)
        platform::putInlineDataIn(request, offset, data.data(), answer.transferred);
    return true;
}

bool ataPassThroughDirect(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    ATA_PASS_THROUGH_DIRECT header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    if (!platform::readAtaFrame(request, disk.maxTransferBytes, header, f, transfer) ||
        (transfer != platform::PortTransfer::None && header.DataBuffer == nullptr)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const sat::Direction direction = directionOf(transfer);
    auto* buffer = static_cast<uint8_t*>(header.DataBuffer);
    // Data-in lands in a buffer of its own first, so that a command that
    // fails, or moves less, leaves the caller's buffer as it was; data-out
    // is only read.
    std::vector<uint8_t> bounce;
    if (direction == sat::Direction::In)
        bounce.assign(f.dataLength, 0);
    TaskFileAnswer answer;
    if (!runTaskFile(disk, f, direction, direction == sat::Direction::In ? bounce.data() : buffer,
                     answer, error))
        return false;
    if (direction == sat::Direction::In && answer.transferred > 0)
        std::memcpy(buffer, bounce.data(), answer.transferred);
    platform::putAtaAnswer(header, answer.registers, answer.transferred, request);
    return true;
}

} // namespace linuxdrives
