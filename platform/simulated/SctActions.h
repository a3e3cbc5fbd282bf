// The SCT command transport of a simulated drive, behind SMART READ LOG and
// SMART WRITE LOG: log E0h is the SCT status when read and the key sector of
// a vendor action when written; log E1h holds the action's answer.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/SctState.h"

namespace simulated {

constexpr uint8_t kSctStatusLog = 0xE0; // SCT command/status
constexpr uint8_t kSctAnswerLog = 0xE1; // SCT data transfer: the vendor answer

// Extended status codes the status reports for the last action.
constexpr uint16_t kExtStatusOk = 0x0000;
constexpr uint16_t kExtStatusInvalidFunction = 0x0001;
constexpr uint16_t kExtStatusBusy = 0xFFFF; // still executing in background
// The vendor firmware's own codes.
constexpr uint16_t kExtStatusUnknownAction = 0xC000;
constexpr uint16_t kExtStatusAnswerRejected = 0xC001;
constexpr uint16_t kExtStatusLocked = 0xC002;

// Log E0h read: the SCT status sector.
void sctStatusRead(DriveState& drive, AtaExchange& x);
// Log E1h read: the answer of the last action that has one.
void sctAnswerRead(DriveState& drive, AtaExchange& x);
// Log E0h write: a key sector naming a vendor action.
void sctKeySectorWrite(DriveState& drive, AtaExchange& x);

// What a vendor action did with its key sector.
struct ActionOutcome {
    bool accepted = false;
    uint16_t extendedStatus = kExtStatusOk;
    bool hasAnswer = false;
    Sector answer{};
};
using VendorAction = ActionOutcome (*)(SctState& sct, const DriveDescription& d,
                                       const uint8_t* keySector);

// The four actions (one file each family).
ActionOutcome diagnosticInfo(SctState& sct, const DriveDescription& d, const uint8_t* key);
ActionOutcome diagnosticUnlock(SctState& sct, const DriveDescription& d, const uint8_t* key);
ActionOutcome flashIdentification(SctState& sct, const DriveDescription& d, const uint8_t* key);
ActionOutcome formatDataRead(SctState& sct, const DriveDescription& d, const uint8_t* key);
ActionOutcome formatDataWrite(SctState& sct, const DriveDescription& d, const uint8_t* key);

// AES-128-CBC of the challenge under the drive's unlock key and IV, as the
// host must answer it; false when libcrypto failed.
bool expectedUnlockAnswer(const SctFacts& facts, const uint8_t* challenge, uint8_t* answer);

} // namespace simulated
