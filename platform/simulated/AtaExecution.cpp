#include "platform/simulated/AtaExecution.h"

#include "platform/Clock.h"
#include "platform/simulated/AtaCommandTable.h"

#include <algorithm>
#include <limits>

namespace simulated {

namespace {

uint64_t timeoutMs(uint32_t timeoutSeconds) {
    return uint64_t(timeoutSeconds) * 1000;
}

uint32_t durationOf(const DriveState& drive, const AtaCommandEntry& entry, const AtaRegisters& in) {
    auto exact = drive.durationOverrides.find({in.command, in.features});
    if (exact != drive.durationOverrides.end())
        return exact->second;
    auto any = drive.durationOverrides.find({in.command, kAnyFeature});
    if (any != drive.durationOverrides.end())
        return any->second;
    return entry.duration ? entry.duration(drive, in) : entry.durationMs;
}

bool phaseFits(DataPhase wanted, DataPhase given) {
    // A command without data runs whatever transfer the host set up (and
    // moves nothing); a data command needs a transfer in its own direction.
    return wanted == DataPhase::None || wanted == given;
}

} // namespace

void waitTimeout(uint32_t timeoutSeconds) {
    uint64_t ms =
        std::min<uint64_t>(timeoutMs(timeoutSeconds), std::numeric_limits<uint32_t>::max());
    platform::clock().sleepMs(static_cast<uint32_t>(ms));
}

AtaRun runAtaCommand(DriveCore& core, AtaExchange& x, uint32_t timeoutSeconds,
                     const std::optional<Fault>& fault) {
    x.out = echoRegisters(x.in, 0, kStatusCompleted);
    x.transferred = 0;

    if (fault && fault->kind == Fault::FailRequest)
        return {false, fault->windowsError};
    if (fault && fault->kind == Fault::Timeout) {
        waitTimeout(timeoutSeconds);
        return {false, ERROR_SEM_TIMEOUT};
    }

    // Faults of the Error register and of garbage hit a command the drive
    // does not know as well as one it does.
    const AtaCommandEntry* entry = findAtaCommand(x.in.command, x.in.features);
    uint32_t duration = 0;
    if (entry) {
        std::lock_guard<std::mutex> lock(core.stateMutex);
        duration = durationOf(core.state, *entry, x.in);
    }
    if (duration > timeoutMs(timeoutSeconds)) {
        waitTimeout(timeoutSeconds);
        return {false, ERROR_SEM_TIMEOUT};
    }
    if (fault && fault->kind == Fault::ErrorRegister) {
        x.out = echoRegisters(x.in, fault->errorRegister, kStatusFailed);
        std::fill(x.data.begin(), x.data.end(), 0);
        return {};
    }
    const bool garbage = fault && fault->kind == Fault::Garbage && x.phase == DataPhase::In;
    if (!entry && garbage) {
        fillGarbage(x.data.data(), x.data.size());
        x.transferred = x.data.size();
        return {};
    }
    if (!entry) {
        abortCommand(x);
        return {};
    }
    if (!phaseFits(entry->phase, x.phase)) {
        abortCommand(x);
        return {};
    }

    // The drive is busy for the command's duration; the wait is outside the
    // lock so that a test's clock hook may look at the drive meanwhile.
    if (duration > 0)
        platform::clock().sleepMs(duration);
    {
        std::lock_guard<std::mutex> lock(core.stateMutex);
        entry->handler(core.state, x);
    }
    // An entry without a data phase of its own lets every transfer through
    // and leaves the count to its handler: a command without data moves
    // nothing (the count starts at 0), while a command code shared by
    // commands of both directions (B0h/D6h, whose BIOS identity read moves
    // data from the drive) counts what its handler moved.

    if (garbage && !x.out.failed()) {
        fillGarbage(x.data.data(), x.data.size());
        x.transferred = x.data.size();
    }
    if (fault && fault->kind == Fault::ShortTransfer && x.phase == DataPhase::In)
        cutTransfer(x.data, x.transferred, fault->transferBytes);
    return {};
}

} // namespace simulated
