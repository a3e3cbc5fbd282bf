// What a simulated drive keeps for the SCT command transport and the maker's
// vendor actions carried over it: the SCT status it reports, the challenge it
// last handed out, whether its vendor functions are unlocked, the answer
// waiting in log E1h and its format data.
#pragma once

#include "platform/simulated/SctFacts.h"
#include "platform/simulated/SimulatedBackend.h"

#include <array>
#include <cstdint>

namespace simulated {

struct DriveState;

constexpr size_t kChallengeOffset = 256;
constexpr size_t kChallengeBytes = 256;

struct SctState {
    // The facts of the description, read at the first SCT command.
    bool factsRead = false;
    SctFacts facts;

    // SCT status: how many status reads report busy after each accepted
    // action, how many still will, and the last action's codes.
    int busyPolls = 0;
    int busyRemaining = 0;
    uint16_t lastAction = 0;
    uint16_t lastFunction = 0;
    uint16_t extendedStatus = 0;
    // After a rejected unlock the drive aborts the next status read.
    bool failNextStatusRead = false;

    // The challenge of the last diagnostic sector; one answer per challenge.
    bool challengeValid = false;
    std::array<uint8_t, kChallengeBytes> challenge{};
    bool unlocked = false;

    // The answer of the last accepted action that has one (log E1h).
    bool answerValid = false;
    Sector answer{};

    // The format data (kept across resets: it is the drive's own record).
    Sector formatData{};
};

// The state with the description's facts read (once).
SctState& sctState(DriveState& drive);

// A reset (DEVICE RESET, power cycle) ends the unlock: the vendor functions
// lock, the challenge and the pending answer are gone, the drive is idle.
void resetVendorUnlock(DriveState& drive);

// From now on the drive's status reports busy for the next `polls` reads,
// and again for that many after every action it accepts.
void setSctBusyPolls(DriveState& drive, int polls);

bool vendorUnlocked(DriveState& drive);

} // namespace simulated
