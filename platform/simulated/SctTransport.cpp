// The SCT command transport: the status sector, the key sector that names a
// vendor action, and the answer log. An accepted action keeps the drive busy
// for its set number of status reads; a refused one is aborted.
#include "platform/simulated/DriveCore.h"
#include "platform/simulated/LittleEndian.h"
#include "platform/simulated/SctActions.h"

#include <algorithm>
#include <iterator>

namespace simulated {

namespace {

// Status sector fields (ATA SCT status response).
constexpr size_t kFormatVersionOffset = 0;
constexpr size_t kSctVersionOffset = 2;
constexpr size_t kSctSpecOffset = 4;
constexpr size_t kDeviceStateOffset = 10;
constexpr size_t kExtendedStatusOffset = 14;
constexpr size_t kActionCodeOffset = 16;
constexpr size_t kFunctionCodeOffset = 18;
constexpr uint16_t kSctVersion = 1;
constexpr uint16_t kSctSpec = 1;

// Device states: ready for a command, or an SCT command still running.
constexpr uint8_t kDeviceStateReady = 0;
constexpr uint8_t kDeviceStateSctRunning = 5;

struct ActionEntry {
    uint16_t action;
    uint16_t function;
    const char* name;
    VendorAction run;
};

const ActionEntry kActions[] = {
    {0xC000, 0, "diagnostic info", diagnosticInfo},
    {0xC001, 1, "diagnostic unlock", diagnosticUnlock},
    {0xC002, 0, "flash identification", flashIdentification},
    {0xC003, 0, "format data read", formatDataRead},
    {0xC003, 2, "format data write", formatDataWrite},
};

const ActionEntry* findAction(uint16_t action, uint16_t function, bool& knownAction) {
    knownAction = false;
    for (const ActionEntry& e : kActions) {
        if (e.action != action)
            continue;
        knownAction = true;
        if (e.function == function)
            return &e;
    }
    return nullptr;
}

} // namespace

void sctStatusRead(DriveState& drive, AtaExchange& x) {
    SctState& s = sctState(drive);
    if (s.failNextStatusRead) {
        s.failNextStatusRead = false;
        abortCommand(x);
        return;
    }
    const bool busy = s.busyRemaining > 0;
    if (busy)
        --s.busyRemaining;
    std::fill(x.data.begin(), x.data.end(), 0);
    putLe16(x.data, kFormatVersionOffset, s.facts.statusVersion);
    putLe16(x.data, kSctVersionOffset, kSctVersion);
    putLe16(x.data, kSctSpecOffset, kSctSpec);
    x.data[kDeviceStateOffset] = busy ? kDeviceStateSctRunning : kDeviceStateReady;
    putLe16(x.data, kExtendedStatusOffset, busy ? kExtStatusBusy : s.extendedStatus);
    putLe16(x.data, kActionCodeOffset, s.lastAction);
    putLe16(x.data, kFunctionCodeOffset, s.lastFunction);
    x.transferred = kSectorBytes;
}

void sctAnswerRead(DriveState& drive, AtaExchange& x) {
    SctState& s = sctState(drive);
    if (!s.facts.vendorActions || !s.answerValid) {
        abortCommand(x);
        return;
    }
    std::copy(s.answer.begin(), s.answer.end(), x.data.begin());
    x.transferred = kSectorBytes;
}

void sctKeySectorWrite(DriveState& drive, AtaExchange& x) {
    SctState& s = sctState(drive);
    const uint8_t* key = x.data.data();
    s.lastAction = le16(key);
    s.lastFunction = le16(key + 2);
    // Whatever happens now, the answer of an earlier action is gone.
    s.answerValid = false;

    ActionOutcome outcome;
    bool knownAction = false;
    const ActionEntry* entry = findAction(s.lastAction, s.lastFunction, knownAction);
    if (!s.facts.vendorActions || !knownAction)
        outcome.extendedStatus = kExtStatusUnknownAction;
    else if (!entry)
        outcome.extendedStatus = kExtStatusInvalidFunction;
    else
        outcome = entry->run(s, drive.description, key);

    s.extendedStatus = outcome.extendedStatus;
    if (!outcome.accepted) {
        abortCommand(x);
        return;
    }
    s.busyRemaining = s.busyPolls;
    s.answerValid = outcome.hasAnswer;
    if (outcome.hasAnswer)
        s.answer = outcome.answer;
    x.transferred = kSectorBytes;
}

} // namespace simulated
