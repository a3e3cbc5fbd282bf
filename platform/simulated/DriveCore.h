// What one simulated drive holds behind its public face: its state, the
// faults waiting for a request, its request record, and the lock that makes
// each command atomic. The transports and command handlers work on it.
#pragma once

#include "platform/simulated/Faults.h"
#include "platform/simulated/FixedPurposeState.h"
#include "platform/simulated/RequestRecord.h"
#include "platform/simulated/SctState.h"
#include "platform/simulated/SecurityState.h"
#include "platform/simulated/SimulatedBackend.h"

#include <map>
#include <mutex>
#include <utility>

namespace simulated {

// The state the commands read and change. Later commands add their state
// here (security, unlock, pending firmware, ...).
struct DriveState {
    DriveDescription description;
    // Command durations set by a test, by (command, feature); feature -1: any.
    std::map<std::pair<int, int>, uint32_t> durationOverrides;
    SctState sct;            // SCT status, vendor actions and the unlock
    FixedPurposeState fixed; // firmware and BIOS downloads, erase record
    SecurityState security;  // the security feature set's counter, the user data
};

struct DriveCore {
    explicit DriveCore(DriveDescription description) { state.description = std::move(description); }

    std::mutex stateMutex; // guards state; held while a command handler runs
    DriveState state;
    FaultList faults;
    RequestRecord record;
};

} // namespace simulated
