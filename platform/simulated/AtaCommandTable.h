// The ATA commands a simulated drive knows, one small handler each, found by
// command and feature the way libata picks one function per operation code.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/DriveCore.h"

namespace simulated {

constexpr int kAnyFeature = -1;

// A handler runs with the drive's state lock held. It reads x.in and x.data
// (data-out), fills x.data and x.transferred (data-in) and sets x.out; x.out
// starts as the echoed registers with Status 50h.
using AtaHandler = void (*)(DriveState& drive, AtaExchange& x);
// The time a command takes, when it depends on the drive or the registers.
using AtaDuration = uint32_t (*)(const DriveState& drive, const AtaRegisters& in);

struct AtaCommandEntry {
    uint8_t command;
    int feature; // kAnyFeature: every feature value
    const char* name;
    DataPhase phase;     // what the command transfers
    uint32_t durationMs; // how long it runs, unless duration says otherwise
    AtaDuration duration;
    AtaHandler handler;
};

// The entry for a command: an entry with the exact feature first, then one
// for any feature. Null: the drive does not know the command.
const AtaCommandEntry* findAtaCommand(uint8_t command, uint8_t feature);

// The handlers (one file per command family).
void identifyDevice(DriveState& drive, AtaExchange& x);
void smartReadData(DriveState& drive, AtaExchange& x);
void smartReadLog(DriveState& drive, AtaExchange& x);  // the SCT status and answer logs
void smartWriteLog(DriveState& drive, AtaExchange& x); // SCT key sectors, vendor B0h/D6h

} // namespace simulated
