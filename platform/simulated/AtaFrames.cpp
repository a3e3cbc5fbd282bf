/*
 * Turns the two ATA pass-through frames into one AtaExchange, runs it and writes the outcome back
 * into the request. Both handlers follow the same path: gate, frame check, task-file decoding,
 * fault lookup, runAtaCommand, encodeResult, then data-in. They differ in where the data lives:
 * behind an offset in the request, or behind the caller's pointer. A false return comes with error
 * set; a command the drive aborts still returns true, with the failure in the output registers.
 */
#include "platform/simulated/AtaFrames.h"

#include "platform/FrameBuffers.h"
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/FrameGate.h"

#include <algorithm>

namespace simulated {

namespace {

using platform::AtaFrameFields;

AtaRegisters decodeTaskFile(const AtaFrameFields& f) {
    AtaRegisters r;
    r.features = f.current[TaskFeatures];
    r.count = f.current[TaskCount];
    r.lbaLow = f.current[TaskLbaLow];
    r.lbaMid = f.current[TaskLbaMid];
    r.lbaHigh = f.current[TaskLbaHigh];
    r.device = f.current[TaskDevice];
    r.command = f.current[TaskCommand];
    // Without this flag the previous array is ignored and the high bytes stay 0.
    if (f.flags & ATA_FLAGS_48BIT_COMMAND) {
        r.extend = true;
        r.featuresHigh = f.previous[TaskFeatures];
        r.countHigh = f.previous[TaskCount];
        r.lbaLowHigh = f.previous[TaskLbaLow];
        r.lbaMidHigh = f.previous[TaskLbaMid];
        r.lbaHighHigh = f.previous[TaskLbaHigh];
    }
    return r;
}

// The output registers go back in the task-file arrays of the header, the
// high-order bytes when the command was a 48-bit one, and DataTransferLength
// says how many data bytes moved.
template <class Header> void encodeResult(Header& h, AtaExchange& x, platform::IoRequest& request) {
    // The data-in copies rely on this bound: a count of 1024 for a 512-byte buffer becomes 512, in
    // the answer as well.
    x.transferred = std::min(x.transferred, x.data.size()); // a handler's count, bounded
    AtaResult returned = x.out;
    // echoRegisters leaves extend unset, so the width of the answer follows the command.
    returned.extend = x.in.extend;
    platform::putAtaAnswer(h, returned, x.transferred, request);
}

// Faults are looked up by control code, command and feature, so the task file must be decoded
// first.
RequestKey keyOf(DWORD code, const AtaRegisters& r) {
    RequestKey key;
    key.ioctl = code;
    key.ataCommand = r.command;
    key.ataFeature = r.features;
    return key;
}

} // namespace

bool handleAtaPassThrough(DriveCore& core, platform::IoRequest& request, DWORD& error) {
    const FrameGate gate = gateOf(core);
    if (!gate.acceptsAta) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_EX);
    ATA_PASS_THROUGH_EX header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    // The order matters: readAtaFrame supplies the header, length and direction that the inline
    // check uses.
    if (!platform::readAtaFrame(request, gate.maxTransfer, header, f, transfer) ||
        !platform::inlineDataFits(request, kHeader, header.DataBufferOffset, f.dataLength,
                                  transfer)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const DataPhase phase = phaseOf(transfer);
    const uint64_t offset = header.DataBufferOffset;

    AtaExchange x;
    x.in = decodeTaskFile(f);
    x.phase = phase;
    x.data = platform::frameData(request, offset, f.dataLength, transfer);

    // A frame refused above never gets here, so it takes no fault.
    const AtaRun run =
        runAtaCommand(core, x, f.timeout, core.faults.take(keyOf(request.code, x.in)));
    if (!run.requestOk) {
        error = run.error;
        return false;
    }
    // The input was copied above: in and out may be the same buffer.
    encodeResult(header, x, request);
    // x.transferred is already bounded by encodeResult; an aborted read has 0 here.
    if (phase == DataPhase::In)
        platform::putInlineDataIn(request, offset, x.data.data(), x.transferred);
    return true;
}

bool handleAtaPassThroughDirect(DriveCore& core, platform::IoRequest& request, DWORD& error,
                                std::vector<uint8_t>& directData) {
    const FrameGate gate = gateOf(core);
    if (!gate.acceptsAta) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    ATA_PASS_THROUGH_DIRECT header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    // A null pointer is accepted when the frame moves no data.
    if (!platform::readAtaFrame(request, gate.maxTransfer, header, f, transfer) ||
        (transfer != platform::PortTransfer::None && header.DataBuffer == nullptr)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const DataPhase phase = phaseOf(transfer);
    auto* buffer = static_cast<uint8_t*>(header.DataBuffer);

    AtaExchange x;
    x.in = decodeTaskFile(f);
    x.phase = phase;
    if (phase == DataPhase::Out) {
        x.data.assign(buffer, buffer + f.dataLength);
        // Copied before the command runs, because an abort zeroes x.data and the record must show
        // what was sent.
        directData = x.data;
    } else if (phase == DataPhase::In) {
        // Starts zeroed, so bytes a handler does not fill read as 0.
        x.data.assign(f.dataLength, 0);
    }

    const AtaRun run =
        runAtaCommand(core, x, f.timeout, core.faults.take(keyOf(request.code, x.in)));
    if (!run.requestOk) {
        error = run.error;
        return false;
    }
    encodeResult(header, x, request);
    if (phase == DataPhase::In) {
        // Only what moved: an aborted read leaves the caller's buffer alone.
        std::copy(x.data.begin(), x.data.begin() + x.transferred, buffer);
        // The record takes the whole buffer, beyond x.transferred too: an aborted 512-byte read is
        // recorded as 512 zeros.
        directData = x.data;
    }
    return true;
}

} // namespace simulated
