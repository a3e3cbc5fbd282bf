// The platform clock: the virtual clock records every sleep from every
// thread and returns at once; the system clock is the default.
#include "platform/Clock.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Pins down how the virtual clock keeps its record and its time, and how a clock is installed for
// the whole process. A virtual sleep is added to the record and moves a counter that starts at
// zero, so exact lengths and sums can be compared without waiting. The hook runs after the sleep
// is recorded and outside the lock, so it may read the clock or block on another thread. The later
// tests put a clock behind platform::clock(), send sleeps through it from two threads and take it
// out again while it is still alive.
TEST(PlatformClock, VirtualSleepsAreRecordedInOrderAndAdvanceTime) {
    platform::VirtualClock clock;
    EXPECT_EQ(clock.nowMs(), 0u);
    clock.sleepMs(103000);
    clock.sleepMs(1);
    clock.sleepMs(0);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{103000, 1, 0}));
    EXPECT_EQ(clock.totalSleptMs(), 103001u);
    EXPECT_EQ(clock.nowMs(), 103001u);
    clock.clearSleeps();
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(clock.totalSleptMs(), 0u);
    // Clearing the record does not turn time back.
    EXPECT_EQ(clock.nowMs(), 103001u);
}

TEST(PlatformClock, TotalDoesNotWrapAt32Bits) {
    platform::VirtualClock clock;
    // Two of the longest 32-bit sleeps add up to 8589934590; a 32-bit sum would wrap to
    // 4294967294.
    clock.sleepMs(0xFFFFFFFFu);
    clock.sleepMs(0xFFFFFFFFu);
    EXPECT_EQ(clock.totalSleptMs(), 2ull * 0xFFFFFFFFu);
    EXPECT_EQ(clock.nowMs(), 2ull * 0xFFFFFFFFu);
}

TEST(PlatformClock, HookRunsOutsideTheLockWithTheLength) {
    platform::VirtualClock clock;
    std::vector<uint32_t> seen;
    std::vector<uint64_t> nowInHook;
    // The hook reads the clock: it would deadlock if called under its lock.
    clock.setOnSleep([&](uint32_t ms) {
        seen.push_back(ms);
        nowInHook.push_back(clock.nowMs());
        EXPECT_FALSE(clock.sleeps().empty());
    });
    clock.sleepMs(250);
    clock.sleepMs(750);
    EXPECT_EQ(seen, (std::vector<uint32_t>{250, 750}));
    // Time has advanced by the time the hook runs.
    EXPECT_EQ(nowInHook, (std::vector<uint64_t>{250, 1000}));
    // A null hook switches the callback off, so the sleep of 5 leaves the two earlier entries as
    // they were.
    clock.setOnSleep(nullptr);
    clock.sleepMs(5);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PlatformClock, AnotherThreadCanUseTheClockWhileTheHookWaitsForIt) {
    platform::VirtualClock clock;
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread other([&] {
        WaitForSingleObject(go, INFINITE);
        clock.sleepMs(7); // needs the clock's lock while the first sleep is in its hook
        SetEvent(answered);
    });
    // The hook also runs for the other thread's sleep of 7 and must return at once there;
    // otherwise that thread would wait for an event that it sets itself only after the sleep.
    clock.setOnSleep([&](uint32_t ms) {
        if (ms != 1000)
            return;
        SetEvent(go);
        WaitForSingleObject(answered, INFINITE);
    });
    clock.sleepMs(1000);
    other.join();
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{1000, 7}));
    CloseHandle(go);
    CloseHandle(answered);
}

TEST(PlatformClock, SleepsFromManyThreadsAreAllRecorded) {
    platform::VirtualClock clock;
    constexpr int kThreads = 8;
    constexpr int kSleeps = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&clock, t] {
            // Each length encodes thread and position: the fifth sleep of thread 3 is 3004. With
            // fewer than 1000 sleeps per thread, dividing by 1000 gives the thread back.
            for (int i = 0; i < kSleeps; ++i)
                clock.sleepMs(static_cast<uint32_t>(t * 1000 + i));
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<uint32_t> sleeps = clock.sleeps();
    ASSERT_EQ(sleeps.size(), size_t(kThreads * kSleeps));
    uint64_t expected = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kSleeps; ++i)
            expected += static_cast<uint64_t>(t * 1000 + i);
    EXPECT_EQ(clock.totalSleptMs(), expected);
    EXPECT_EQ(clock.nowMs(), expected);
    // Each thread's own sleeps keep their order within the record.
    for (int t = 0; t < kThreads; ++t) {
        std::vector<uint32_t> mine;
        std::copy_if(sleeps.begin(), sleeps.end(), std::back_inserter(mine),
                     [t](uint32_t ms) { return ms / 1000 == uint32_t(t); });
        ASSERT_EQ(mine.size(), size_t(kSleeps));
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    }
}

TEST(PlatformClock, VirtualLocalTimeIsWhatWasSet) {
    platform::VirtualClock clock;
    platform::LocalTime start = clock.localTime();
    EXPECT_EQ(start.hour, 12);
    EXPECT_EQ(start.msec, 0);
    clock.setLocalTime({23, 59, 58, 987});
    // Sleeping moves nowMs() but not the virtual local time: five seconds after 23:59:58 the hour
    // is still 23.
    clock.sleepMs(5000);
    platform::LocalTime t = clock.localTime();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.msec, 987);
}

TEST(PlatformClock, InstalledClockIsActiveUntilRemoved) {
    EXPECT_NE(dynamic_cast<platform::SystemClock*>(&platform::clock()), nullptr);
    platform::VirtualClock clock;
    platform::installClock(&clock);
    EXPECT_EQ(&platform::clock(), &clock);
    platform::clock().sleepMs(40);
    // The installed clock is shared by all threads, not kept per thread. Joining here fixes the
    // order of the record as 40, 60.
    std::thread([] { Sleep(60); }).join();
    platform::installClock(nullptr);
    EXPECT_NE(dynamic_cast<platform::SystemClock*>(&platform::clock()), nullptr);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{40, 60}));
}

TEST(PlatformClock, SystemClockGivesSaneValues) {
    platform::SystemClock clock;
    uint64_t a = clock.nowMs();
    clock.sleepMs(0);
    uint64_t b = clock.nowMs();
    // Equal values are fine, since both reads may fall within the same millisecond.
    EXPECT_LE(a, b);
    platform::LocalTime t = clock.localTime();
    EXPECT_GE(t.hour, 0);
    EXPECT_LE(t.hour, 23);
    EXPECT_GE(t.minute, 0);
    EXPECT_LE(t.minute, 59);
    EXPECT_GE(t.second, 0);
    // Sixty leaves room for a leap second, as tm_sec does in the C library.
    EXPECT_LE(t.second, 60);
    EXPECT_GE(t.msec, 0);
    EXPECT_LE(t.msec, 999);
}

} // namespace
