#include "platform/simulated/SctState.h"

#include "platform/simulated/DriveCore.h"

#include <algorithm>

namespace simulated {

SctState& sctState(DriveState& drive) {
    SctState& s = drive.sct;
    if (!s.factsRead) {
        s.factsRead = true;
        std::string error;
        SctFacts facts;
        // A description with a bad vendor fact gives a drive without vendor
        // actions; the folder loader reports such a description itself.
        if (readSctFacts(drive.description, facts, error))
            s.facts = facts;
        else
            s.facts.vendorActions = false;
        s.busyPolls = s.facts.busyPolls;
        s.formatData = s.facts.formatData;
    }
    return s;
}

void resetVendorUnlock(DriveState& drive) {
    SctState& s = sctState(drive);
    s.unlocked = false;
    s.challengeValid = false;
    s.challenge.fill(0);
    s.answerValid = false;
    s.answer.fill(0);
    s.busyRemaining = 0;
    s.failNextStatusRead = false;
}

void setSctBusyPolls(DriveState& drive, int polls) {
    SctState& s = sctState(drive);
    s.busyPolls = std::max(polls, 0);
    s.busyRemaining = s.busyPolls;
}

bool vendorUnlocked(DriveState& drive) {
    return sctState(drive).unlocked;
}

} // namespace simulated
