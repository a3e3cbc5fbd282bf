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
    linuxdrives::sat::ReturnedRegisters registers;
    DecodeSense(size ? data : nullptr, size, registers);
    return 0;
}
