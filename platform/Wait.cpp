// WaitForMultipleObjects with the Windows rules: in a wait for any object
// the lowest signalled index wins, and only the reported object is consumed
// (an auto-reset event is cleared, a manual-reset one stays set); a wait for
// all succeeds only when every object is signalled at once, and consumes
// them all. The objects are held for the whole wait, so a handle closed
// meanwhile stays valid for it.
//
// Finite time-outs: with the system clock the wait blocks in real time; with
// any other clock installed (a test's virtual clock) the time-out passes
// through that clock's sleepMs, which lets other threads run, and the wait
// then looks once more before it reports WAIT_TIMEOUT.
#include "platform/Clock.h"
#include "platform/Waitable.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

using platform::detail::ObjectKind;
using platform::detail::Waitable;

namespace {

using Objects = std::vector<std::shared_ptr<Waitable>>;

constexpr DWORD kNotYet = 0xFFFFFFFEu;

// Under waitMutex(): the wait's result if it is satisfied now, else kNotYet.
DWORD trySatisfy(const Objects& objects, bool waitAll) {
    if (!waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->signalled) {
                objects[i]->consume();
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            }
        }
        return kNotYet;
    }
    for (const auto& object : objects)
        if (!object->signalled)
            return kNotYet;
    for (const auto& object : objects)
        object->consume();
    return WAIT_OBJECT_0;
}

bool resolve(DWORD count, const HANDLE* handles, bool waitAll, Objects& objects) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<platform::detail::KernelObject> object =
            platform::detail::lookupHandle(handles[i]);
        if (!object || (object->kind != ObjectKind::Event && object->kind != ObjectKind::Thread)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        objects.push_back(std::static_pointer_cast<Waitable>(object));
    }
    // Windows refuses the same object twice in a wait for all.
    if (waitAll) {
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = i + 1; j < objects.size(); ++j)
                if (objects[i] == objects[j]) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
    }
    return true;
}

std::atomic<int> blocked{0};

// Counts the calling thread as blocked while it lives.
struct BlockedScope {
    BlockedScope() { blocked.fetch_add(1); }
    ~BlockedScope() { blocked.fetch_sub(1); }
};

bool usesRealTime() {
    return dynamic_cast<platform::SystemClock*>(&platform::clock()) != nullptr;
}

} // namespace

namespace platform::detail {
int blockedWaiters() {
    return blocked.load();
}
} // namespace platform::detail

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    Objects objects;
    bool all = waitAll != FALSE;
    if (!resolve(count, handles, all, objects))
        return WAIT_FAILED;

    std::mutex& mutex = platform::detail::waitMutex();
    std::condition_variable& changed = platform::detail::waitChanged();
    std::unique_lock<std::mutex> lock(mutex);
    DWORD result = trySatisfy(objects, all);
    if (result != kNotYet || milliseconds == 0)
        return result != kNotYet ? result : WAIT_TIMEOUT;

    if (milliseconds == INFINITE) {
        BlockedScope scope;
        changed.wait(lock, [&] { return (result = trySatisfy(objects, all)) != kNotYet; });
        return result;
    }
    if (usesRealTime()) {
        BlockedScope scope;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        bool satisfied = changed.wait_until(
            lock, deadline, [&] { return (result = trySatisfy(objects, all)) != kNotYet; });
        return satisfied ? result : WAIT_TIMEOUT;
    }
    lock.unlock();
    platform::clock().sleepMs(milliseconds);
    lock.lock();
    result = trySatisfy(objects, all);
    return result != kNotYet ? result : WAIT_TIMEOUT;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
