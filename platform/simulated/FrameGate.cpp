/*
 * Takes a drive's pass-through limits as one consistent copy, and turns the port layer's transfer
 * direction into a data phase.
 */
#include "platform/simulated/FrameGate.h"

namespace simulated {

FrameGate gateOf(DriveCore& core) {
    // std::mutex is not recursive, so the caller must not already hold stateMutex.
    std::lock_guard<std::mutex> lock(core.stateMutex);
    const DriveDescription& d = core.state.description;
    FrameGate gate;
    gate.acceptsAta = d.acceptsAtaPassThrough;
    gate.acceptsScsi = d.acceptsScsiPassThrough;
    gate.maxTransfer = d.maxTransferBytes;
    return gate;
}

DataPhase phaseOf(platform::PortTransfer transfer) {
    return transfer == platform::PortTransfer::In    ? DataPhase::In
           : transfer == platform::PortTransfer::Out ? DataPhase::Out
                                                     : DataPhase::None;
}

} // namespace simulated
