// One SCSI command as a simulated drive sees it inside a SCSI_PASS_THROUGH
// frame, and the table of operation codes it answers.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/DriveCore.h"

#include <optional>
#include <vector>

namespace simulated {

struct ScsiExchange {
    DWORD ioctl = 0;
    std::vector<uint8_t> cdb; // CdbLength bytes
    DataPhase phase = DataPhase::None;
    std::vector<uint8_t> data; // data-out as sent, or the zeroed data-in buffer
    size_t transferred = 0;    // bytes moved
    uint32_t timeoutSeconds = 0;
    std::optional<Fault> fault; // a fault of kind ErrorRegister or Garbage that hit

    uint8_t status = SCSISTAT_GOOD;
    std::vector<uint8_t> sense; // with CHECK CONDITION
};

// Ends the command with CHECK CONDITION and the given sense data.
void checkCondition(ScsiExchange& x, std::vector<uint8_t> sense);

// A handler answers one operation code. Returns false (with a Windows error)
// when the request itself fails rather than the command.
using ScsiHandler = bool (*)(DriveCore& core, ScsiExchange& x, DWORD& error);
// Adds what the command block says about the ATA command inside it, for
// fault matching.
using ScsiDescribe = void (*)(const std::vector<uint8_t>& cdb, RequestKey& key);

struct ScsiCommandEntry {
    uint8_t opcode;
    const char* name;
    ScsiHandler handler;
    ScsiDescribe describe; // may be null
};

const ScsiCommandEntry* findScsiCommand(uint8_t opcode);

// The handlers.
bool satPassThrough16(DriveCore& core, ScsiExchange& x, DWORD& error);
void describeSatPassThrough16(const std::vector<uint8_t>& cdb, RequestKey& key);
bool inquiry(DriveCore& core, ScsiExchange& x, DWORD& error);

} // namespace simulated
