#include "platform/simulated/AtaFrames.h"

#include "platform/FrameBuffers.h"
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/FrameGate.h"

#include <algorithm>
#include <cstring>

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
// high-order bytes when the command was a 48-bit one.
template <class Header> void encodeResult(Header& h, const AtaResult& r, bool extend) {
    AtaResult returned = r;
    returned.extend = extend;
    platform::putReturnedRegisters(h, returned);
}

// What a data-in command moved, as a port driver reports an underrun in the
// returned header. The data area comes back whole: what did not move is
// zero, as the drive never filled it.
ULONG movedIn(const AtaExchange& x) {
    return static_cast<ULONG>(std::min(x.transferred, x.data.size()));
}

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
    if (!platform::readAtaFrame(request, gate.maxTransfer, header, f, transfer) ||
        !platform::inlineDataFits(request, kHeader, header.DataBufferOffset, f.dataLength,
                                  transfer)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const DataPhase phase = phaseOf(transfer);
    const uint64_t offset = header.DataBufferOffset;
    const uint64_t end = offset + f.dataLength;

    AtaExchange x;
    x.in = decodeTaskFile(f);
    x.phase = phase;
    x.data = platform::frameData(request, offset, f.dataLength, transfer);

    const AtaRun run =
        runAtaCommand(core, x, f.timeout, core.faults.take(keyOf(request.code, x.in)));
    if (!run.requestOk) {
        error = run.error;
        return false;
    }
    encodeResult(header, x.out, x.in.extend);
    if (phase == DataPhase::In)
        header.DataTransferLength = movedIn(x);
    // The input was copied above: in and out may be the same buffer.
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    if (phase == DataPhase::In) {
        std::memcpy(request.out + offset, x.data.data(), x.data.size());
        request.bytesReturned = static_cast<DWORD>(end);
    }
    return true;
}

bool handleAtaPassThroughDirect(DriveCore& core, platform::IoRequest& request, DWORD& error,
                                std::vector<uint8_t>& directData) {
    const FrameGate gate = gateOf(core);
    if (!gate.acceptsAta) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    constexpr DWORD kHeader = sizeof(ATA_PASS_THROUGH_DIRECT);
    ATA_PASS_THROUGH_DIRECT header;
    AtaFrameFields f;
    platform::PortTransfer transfer = platform::PortTransfer::None;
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
        directData = x.data;
    } else if (phase == DataPhase::In) {
        x.data.assign(f.dataLength, 0);
    }

    const AtaRun run =
        runAtaCommand(core, x, f.timeout, core.faults.take(keyOf(request.code, x.in)));
    if (!run.requestOk) {
        error = run.error;
        return false;
    }
    if (phase == DataPhase::In) {
        header.DataTransferLength = movedIn(x);
        std::memcpy(buffer, x.data.data(), x.data.size());
        directData = x.data;
    }
    encodeResult(header, x.out, x.in.extend);
    std::memcpy(request.out, &header, kHeader);
    request.bytesReturned = kHeader;
    return true;
}

} // namespace simulated
