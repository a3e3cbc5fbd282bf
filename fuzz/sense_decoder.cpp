// The sense data a SAT translator returns with an ATA pass-through command,
// as the back end of the machine's own drives reads the registers from it
// and judges whether they are the drive's answer.
#include "platform/linux/SatSense.h"

#include <cstddef>
#include <cstdint>

namespace {

// The decoder under test, behind one call: the target follows it wherever
// the back end keeps it. The answer reads the registers and the sense code.
linuxdrives::sat::AtaAnswer DecodeSense(const uint8_t* sense, size_t bytes,
                                        linuxdrives::sat::ReturnedRegisters& out) {
    return linuxdrives::sat::ataAnswerOf(sense, bytes, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace sat = linuxdrives::sat;
    const uint8_t* sense = size ? data : nullptr;
    sat::ReturnedRegisters registers;
    const sat::AtaAnswer answer = DecodeSense(sense, size, registers);
    if (answer == sat::AtaAnswer::None)
        return 0;
    // An answer of the drive comes with registers the sense holds.
    sat::ReturnedRegisters read;
    if (!sat::returnedRegisters(sense, size, read))
        __builtin_trap();
    // A refusal is a Status with ERR or DF, and BSY clear.
    if (answer == sat::AtaAnswer::Refused &&
        ((registers.status & sat::kStatusBusy) ||
         !(registers.status & (sat::kStatusErr | sat::kStatusDeviceFault))))
        __builtin_trap();
    return 0;
}
