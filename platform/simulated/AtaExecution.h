// Runs one decoded ATA command on a drive: faults, time-out, dispatch. Both
// transports (the ATA frames and the SAT block of a SCSI frame) end here.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/DriveCore.h"

namespace simulated {

struct AtaRun {
    bool requestOk = true; // false: the request itself fails with error
    DWORD error = 0;
};

// fault: the fault that hit this request, if any. timeoutSeconds is the
// frame's TimeOutValue: a command (or a Timeout fault) that runs longer makes
// the request fail with ERROR_SEM_TIMEOUT after the port driver has waited
// that long.
AtaRun runAtaCommand(DriveCore& core, AtaExchange& x, uint32_t timeoutSeconds,
                     const std::optional<Fault>& fault);

// Waits the frame's time-out on the platform clock, as the port driver does
// before it gives a request up.
void waitTimeout(uint32_t timeoutSeconds);

} // namespace simulated
