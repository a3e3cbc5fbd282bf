// A simulated drive: routes each control request to the frame or query that
// answers it, and records it.
#include "platform/simulated/AtaFrames.h"
#include "platform/simulated/DriveCore.h"
#include "platform/simulated/ScsiFrames.h"
#include "platform/simulated/StorageQueries.h"

#include <atomic>

namespace simulated {

// Adds removal and the observer to the core that the frame and query handlers work on. The
// accessors below hold stateMutex around every use of the core's state; record and faults are
// called without it.
struct SimulatedDrive::State : DriveCore {
    using DriveCore::DriveCore;
    // Atomic because control() tests it without taking a lock. Nothing here sets it back to false,
    // so a removal is final.
    std::atomic<bool> removed{false};
    // Guards only the observer, and is held just long enough to replace or copy it.
    std::mutex observerMutex;
    std::function<void(const RecordedRequest&)> observer;
};

SimulatedDrive::SimulatedDrive(DriveDescription description)
    : state_(std::make_unique<State>(std::move(description))) {}

SimulatedDrive::~SimulatedDrive() = default;

const DriveDescription& SimulatedDrive::description() const {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    return state_->state.description;
}

int SimulatedDrive::driveNumber() const {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    return state_->state.description.driveNumber;
}

void SimulatedDrive::setRecording(bool on) {
    state_->record.setRecording(on);
}

bool SimulatedDrive::recording() const {
    return state_->record.recording();
}

std::vector<RecordedRequest> SimulatedDrive::requests() const {
    return state_->record.all();
}

size_t SimulatedDrive::requestCount() const {
    return state_->record.count();
}

void SimulatedDrive::clearRequests() {
    state_->record.clear();
}

void SimulatedDrive::addFault(const FaultMatch& match, const Fault& fault) {
    state_->faults.add(match, fault);
}

void SimulatedDrive::clearFaults() {
    state_->faults.clear();
}

void SimulatedDrive::setIdentify(const Sector& identify) {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    state_->state.description.identify = identify;
}

void SimulatedDrive::setCommandDuration(uint8_t command, int feature, uint32_t durationMs) {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    // A second call with the same pair replaces the duration. Feature -1 is a key of its own, so
    // (B0h, -1) and (B0h, D0h) can both be set.
    state_->state.durationOverrides[{command, feature}] = durationMs;
}

void SimulatedDrive::setSctBusyPolls(int polls) {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    // The qualifier is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    simulated::setSctBusyPolls(state_->state, polls);
}

bool SimulatedDrive::vendorUnlocked() const {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    return simulated::vendorUnlocked(state_->state);
}

std::vector<uint8_t> SimulatedDrive::userData() const {
    std::lock_guard<std::mutex> lock(state_->stateMutex);
    return state_->state.security.userData;
}

bool SimulatedDrive::removed() const {
    return state_->removed;
}

void SimulatedDrive::markRemoved() {
    state_->removed = true;
}

void SimulatedDrive::setObserver(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard<std::mutex> lock(state_->observerMutex);
    state_->observer = std::move(observer);
}

namespace {

// Faults are consulted before the description, so an injected failure wins over any answer. Only
// FailRequest and Timeout act on a query; with another kind, such as Garbage, it is answered as
// usual.
bool answerQuery(DriveCore& core, platform::IoRequest& request, DWORD& error) {
    RequestKey key;
    key.ioctl = request.code;
    std::optional<Fault> fault = core.faults.take(key);
    if (fault && fault->kind == Fault::FailRequest) {
        error = fault->windowsError;
        return false;
    }
    if (fault && fault->kind == Fault::Timeout) {
        // A query has no time-out of its own to wait for.
        error = ERROR_SEM_TIMEOUT;
        return false;
    }
    DriveDescription d;
    {
        std::lock_guard<std::mutex> lock(core.stateMutex);
        // A full copy under the lock gives the answer one consistent description, even if
        // setIdentify runs meanwhile, and lets it be built with the mutex released.
        d = core.state.description;
    }
    return answerStorageQuery(d, request, error);
}

} // namespace

// Each request takes one path: removed drive, storage query, pass-through frame or unknown code.
// The result is then brought into one form before it is recorded.
bool SimulatedDrive::control(const std::string& path, platform::IoRequest& request, DWORD& error) {
    // Nothing is copied for a record that is not kept.
    const bool keep = state_->record.recording();
    RecordedRequest record;
    if (keep) {
        record.path = path;
        record.code = request.code;
        if (request.in && request.inSize > 0)
            record.input.assign(request.in, request.in + request.inSize);
    }
    request.bytesReturned = 0;

    bool ok = false;
    // Tested first, so a request to a removed drive reaches no handler and takes no fault from the
    // query path.
    if (state_->removed) {
        error = ERROR_DEVICE_NOT_CONNECTED;
    } else if (isStorageQuery(request.code)) {
        ok = answerQuery(*state_, request, error);
    } else {
        switch (request.code) {
        case IOCTL_ATA_PASS_THROUGH:
            ok = handleAtaPassThrough(*state_, request, error);
            break;
        case IOCTL_ATA_PASS_THROUGH_DIRECT:
            // The data buffer of a direct frame lies outside request.out, so the handler gets the
            // record's own field for it.
            ok = handleAtaPassThroughDirect(*state_, request, error, record.directData);
            break;
        case IOCTL_SCSI_PASS_THROUGH:
            ok = handleScsiPassThrough(*state_, request, error);
            break;
        default:
            error = ERROR_INVALID_FUNCTION;
            break;
        }
    }

    // Settles what the handlers left behind: success always reports ERROR_SUCCESS, and a failure
    // reports 0 bytes even if a handler had already set 512.
    if (ok)
        error = ERROR_SUCCESS;
    else
        request.bytesReturned = 0;
    // Leaving here also skips the observer, which hears only of requests that are being recorded.
    if (!keep)
        return ok;
    record.succeeded = ok;
    if (ok)
        record.output.assign(request.out, request.out + request.bytesReturned);
    else
        record.error = error;
    std::function<void(const RecordedRequest&)> observer;
    {
        // The observer is copied under the lock and called after its release, so it may call
        // setObserver itself without deadlocking.
        std::lock_guard<std::mutex> lock(state_->observerMutex);
        observer = state_->observer;
    }
    if (observer)
        observer(record);
    // Must stay last, because the move empties the record that the observer reads.
    state_->record.add(std::move(record));
    return ok;
}

} // namespace simulated
