// Real and virtual time, and the one active clock.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

void SystemClock::sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t SystemClock::nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LocalTime SystemClock::localTime() {
    using namespace std::chrono;
    system_clock::time_point now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return LocalTime{parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms)};
}

void VirtualClock::sleepMs(uint32_t ms) {
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sleeps_.push_back(ms);
        now_ += ms;
        hook = onSleep_;
    }
    // Outside the lock: the hook may itself read the clock or wake a thread.
    if (hook)
        hook(ms);
    // The sleeping thread would have given way to others; let them run.
    std::this_thread::yield();
}

uint64_t VirtualClock::nowMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

// The local time stays what the test set, so identities seeded from its
// milliseconds are predictable however long the code under test slept.
LocalTime VirtualClock::localTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    return local_;
}

std::vector<uint32_t> VirtualClock::sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

uint64_t VirtualClock::totalSleptMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t total = 0;
    for (uint32_t ms : sleeps_)
        total += ms;
    return total;
}

void VirtualClock::clearSleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.clear();
}

void VirtualClock::setLocalTime(const LocalTime& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    local_ = t;
}

void VirtualClock::setOnSleep(std::function<void(uint32_t)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onSleep_ = std::move(hook);
}

namespace {

Clock& systemClock() {
    static SystemClock* instance = new SystemClock;
    return *instance;
}

std::atomic<Clock*> activeClock{nullptr};

} // namespace

Clock& clock() {
    Clock* active = activeClock.load(std::memory_order_acquire);
    return active ? *active : systemClock();
}

void installClock(Clock* clock) {
    activeClock.store(clock, std::memory_order_release);
}

} // namespace platform
