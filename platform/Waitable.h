// Objects a thread can wait on (events and threads), and the one lock and
// condition that guard their signalled states. One lock for all of them lets
// a wait on several objects test and consume them as a single step.
#pragma once

#include "platform/Handles.h"

#include <condition_variable>
#include <mutex>

namespace platform::detail {

std::mutex& waitMutex();
// Notified (all waiters) whenever an object becomes signalled.
std::condition_variable& waitChanged();

// Threads now blocked inside a wait that has resolved its handles (tests
// use it to know a waiter really holds its objects).
int blockedWaiters();

struct Waitable : KernelObject {
    using KernelObject::KernelObject;
    bool signalled = false; // guarded by waitMutex()
    // Called under waitMutex() when a wait reports this object.
    virtual void consume() {}
};

struct EventObject : Waitable {
    explicit EventObject(bool manual, bool initial)
        : Waitable(ObjectKind::Event), manualReset(manual) {
        signalled = initial;
    }
    const bool manualReset;
    // An auto-reset event is cleared by the wait that reports it.
    void consume() override {
        if (!manualReset)
            signalled = false;
    }
};

// Signalled once its thread has returned; stays signalled.
struct ThreadObject : Waitable {
    ThreadObject() : Waitable(ObjectKind::Thread) {}
    DWORD id = 0;
    DWORD exitCode = 0; // guarded by waitMutex()
};

} // namespace platform::detail
