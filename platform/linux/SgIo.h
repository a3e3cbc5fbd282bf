// One SCSI command through SG_IO, and what its outcome means in the Windows
// error codes the drive code logs.
#pragma once

#include "platform/linux/LinuxBackend.h"
#include "platform/win32.h"

#include <cstdint>
#include <vector>

namespace linuxdrives {

enum class Transfer { None, ToDevice, FromDevice };

struct SgCommand {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    Transfer transfer = Transfer::None;
    uint8_t* data = nullptr; // dataBytes long; only read for ToDevice
    uint32_t dataBytes = 0;
    uint32_t timeoutSeconds = 0; // 0: the kernel's default
};

struct SgOutcome {
    uint8_t scsiStatus = 0;     // the SCSI status byte (02h: CHECK CONDITION)
    std::vector<uint8_t> sense; // as many bytes as the kernel wrote
    uint32_t transferred = 0;   // data bytes moved
    // The command came back after its whole time-out or later (the kernel's
    // duration): libata ends a command it timed out with CHECK CONDITION and
    // host status 0, so this is how such an end is told from the drive's.
    bool ranOutOfTime = false;
};

// The largest sense buffer asked for (the longest sense SPC defines).
constexpr uint8_t kSenseBufferBytes = 252;

// Sends the command. Returns ERROR_SUCCESS when the command reached the
// device and came back with a SCSI status (any status, CHECK CONDITION
// included: what it means is the caller's to judge, with ranOutOfTime);
// otherwise the Windows error of the failed request: the ioctl's errno, a
// time-out the host adapter reported (ERROR_SEM_TIMEOUT), a device that went
// away (ERROR_DEVICE_NOT_CONNECTED) or another host or driver error
// (ERROR_IO_DEVICE).
DWORD sendSgIo(const SystemCalls& calls, int fd, const SgCommand& command, SgOutcome& outcome);

} // namespace linuxdrives
