/*
 * Builds the registers a command ends with: an echo of its input, the abort that reuses this echo,
 * or the reset signature.
 */
#include "platform/simulated/AtaCommand.h"

#include <algorithm>

namespace simulated {

AtaResult echoRegisters(const AtaRegisters& in, uint8_t error, uint8_t status) {
    AtaResult r;
    r.error = error;
    r.count = in.count;
    r.lbaLow = in.lbaLow;
    r.lbaMid = in.lbaMid;
    r.lbaHigh = in.lbaHigh;
    r.device = in.device;
    r.status = status;
    // extend itself stays at its default in r; the frame encoder takes it from the input
    // registers.
    if (in.extend) {
        r.countHigh = in.countHigh;
        r.lbaLowHigh = in.lbaLowHigh;
        r.lbaMidHigh = in.lbaMidHigh;
        r.lbaHighHigh = in.lbaHighHigh;
    }
    return r;
}

void abortCommand(AtaExchange& x) {
    x.out = echoRegisters(x.in, kErrorAbort, kStatusFailed);
    x.transferred = 0;
    // The buffer keeps its length and loses its contents, so neither data-out bytes nor a partial
    // answer survive.
    std::fill(x.data.begin(), x.data.end(), 0);
}

AtaResult resetSignature() {
    AtaResult r;
    r.error = kErrorDiagnosticPassed;
    r.count = kSignatureCount;
    r.lbaLow = kSignatureLbaLow;
    r.lbaMid = kSignatureLbaMid;
    r.lbaHigh = kSignatureLbaHigh;
    r.device = kSignatureDevice;
    r.status = kStatusCompleted;
    return r;
}

} // namespace simulated
