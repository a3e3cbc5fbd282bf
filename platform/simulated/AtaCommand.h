// One ATA command as a simulated drive sees it, whichever frame carried it:
// the input registers, the data phase the host set up, and the outcome the
// drive reports back in its output registers.
#pragma once

#include "platform/SatWire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simulated {

using satwire::kSectorBytes;

using satwire::kErrorAbort;
using satwire::kStatusCompleted;
using satwire::kStatusDrdy;
using satwire::kStatusErr;
using satwire::kStatusFailed;
using satwire::kStatusSeekComplete;

// What a drive reports after DEVICE RESET: the diagnostic code 01h (no
// error) in Error with ERR clear, and the ATA signature in count and LBA.
constexpr uint8_t kErrorDiagnosticPassed = 0x01;
constexpr uint8_t kSignatureCount = 0x01, kSignatureLbaLow = 0x01, kSignatureLbaMid = 0x00,
                  kSignatureLbaHigh = 0x00, kSignatureDevice = 0x00;

// The registers of the task file. With extend set, the *High members are the
// previous (high-order) bytes of a 48-bit command.
struct AtaRegisters {
    uint8_t features = 0;
    uint8_t count = 0;
    uint8_t lbaLow = 0;
    uint8_t lbaMid = 0;
    uint8_t lbaHigh = 0;
    uint8_t device = 0;
    uint8_t command = 0;

    bool extend = false;
    uint8_t featuresHigh = 0;
    uint8_t countHigh = 0;
    uint8_t lbaLowHigh = 0;
    uint8_t lbaMidHigh = 0;
    uint8_t lbaHighHigh = 0;
};

// Which way data moves, as the host set up the transfer.
enum class DataPhase { None, In, Out };

// The output registers: Error in place of features, Status in place of command.
using AtaResult = satwire::AtaOutputRegisters;

// One command on its way through the drive. data holds the data-out bytes as
// sent, or is the zeroed data-in buffer of the transfer's length for the
// handler to fill. transferred: how many bytes actually moved.
struct AtaExchange {
    AtaRegisters in;
    DataPhase phase = DataPhase::None;
    std::vector<uint8_t> data;
    size_t transferred = 0;
    AtaResult out;
};

// Output registers that echo the input, as a drive leaves them after most
// commands, with the given Error and Status.
AtaResult echoRegisters(const AtaRegisters& in, uint8_t error, uint8_t status);
// The command is aborted: Error ABRT, Status 41h.
void abortCommand(AtaExchange& x);
// The registers a drive leaves after a reset: its signature, Status 50h.
AtaResult resetSignature();

} // namespace simulated
