// Every wait of the program goes through one clock, so that tests can run a
// 103-second wait in no time and still assert how long was asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Blocks the calling thread for ms milliseconds.
    virtual void sleepMs(uint32_t ms) = 0;
    // Milliseconds since an arbitrary fixed point; advances with sleepMs.
    virtual uint64_t nowMs() = 0;
    // The local wall-clock time (its milliseconds seed generated identities).
    virtual LocalTime localTime() = 0;
};

// Real time.
class SystemClock : public Clock {
public:
    void sleepMs(uint32_t ms) override;
    uint64_t nowMs() override;
    LocalTime localTime() override;
};

// Virtual time for tests: a sleep returns at once (after letting other
// threads run), advances the clock and is recorded.
class VirtualClock : public Clock {
public:
    void sleepMs(uint32_t ms) override;
    uint64_t nowMs() override;
    LocalTime localTime() override;

    // The sleeps asked for so far, in order, from every thread.
    std::vector<uint32_t> sleeps() const;
    uint64_t totalSleptMs() const;
    void clearSleeps();
    void setLocalTime(const LocalTime& t);
    // Called (outside the clock's lock) at every sleep, before it returns;
    // a test can let something real happen during a wait.
    void setOnSleep(std::function<void(uint32_t)> hook);

private:
    mutable std::mutex mutex_;
    uint64_t now_ = 0;
    std::vector<uint32_t> sleeps_;
    LocalTime local_{12, 0, 0, 0};
    std::function<void(uint32_t)> onSleep_;
};

// The active clock (a SystemClock unless a test installed another).
Clock& clock();
// Installs a clock (caller keeps ownership; null restores the system clock).
void installClock(Clock* clock);

} // namespace platform
