// What a simulated drive lets through before a pass-through frame is read:
// which frames it accepts and its adapter's transfer limit; and the frame's
// direction in the drive's terms.
#pragma once

#include "platform/PortChecks.h"
#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/DriveCore.h"

#include <cstdint>

namespace simulated {

struct FrameGate {
    bool acceptsAta = false;
    bool acceptsScsi = false;
    uint32_t maxTransfer = 0;
};

// Read under the state lock: a test may change the description meanwhile.
FrameGate gateOf(DriveCore& core);

DataPhase phaseOf(platform::PortTransfer transfer);

} // namespace simulated
