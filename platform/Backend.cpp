// The one active back end behind CreateFile and DeviceIoControl.
#include "platform/DriveBackend.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

struct BackendSlot {
    std::mutex mutex; // serialises installs
    std::atomic<DriveBackend*> active{nullptr};
    std::unique_ptr<DriveBackend> owned;
};

// Never destroyed, so that a thread still running at exit finds a back end.
BackendSlot& slot() {
    static BackendSlot* instance = new BackendSlot;
    return *instance;
}

DriveBackend& emptyBackend() {
    static EmptyBackend* instance = new EmptyBackend;
    return *instance;
}

} // namespace

std::shared_ptr<Device> EmptyBackend::open(const std::string& path, DWORD access, DWORD& error) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

DriveBackend& backend() {
    DriveBackend* active = slot().active.load(std::memory_order_acquire);
    return active ? *active : emptyBackend();
}

void installBackend(DriveBackend* backend) {
    BackendSlot& s = slot();
    std::unique_ptr<DriveBackend> previous;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.active.store(backend, std::memory_order_release);
        previous = std::move(s.owned);
    }
    // An owned back end that was replaced is released here, after the switch.
}

void installOwnedBackend(std::unique_ptr<DriveBackend> backend) {
    BackendSlot& s = slot();
    std::unique_ptr<DriveBackend> previous;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.active.store(backend.get(), std::memory_order_release);
        previous = std::move(s.owned);
        s.owned = std::move(backend);
    }
}

} // namespace platform
