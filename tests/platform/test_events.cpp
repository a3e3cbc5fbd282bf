// Events, threads and WaitForMultipleObjects with the Windows rules the
// engine's worker loop relies on.
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/Waitable.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A set of events created as the engine creates its 18: index 0 and 8
// manual-reset, the others auto-reset, all clear.
class EventSet {
public:
    // The index rule holds for other counts too: EventSet(3) has one manual-reset event, index 0,
    // and two auto-reset ones.
    explicit EventSet(int count = 18) {
        for (int i = 0; i < count; ++i) {
            bool manual = (i == 0 || i == 8);
            HANDLE h = CreateEventW(nullptr, manual, FALSE, nullptr);
            handles.push_back(h);
        }
    }
    ~EventSet() {
        for (HANDLE h : handles)
            CloseHandle(h);
    }
    // With the default time-out of zero this is a poll: it returns at once, reports at most one
    // event, and consumes that event if it is auto-reset.
    DWORD waitAny(DWORD ms = 0) {
        return WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                      ms);
    }
    std::vector<HANDLE> handles;
};

// Blocks until n threads sit in a wait that has resolved its handles.
void waitForBlockedWaiters(int n) {
    // Returns once at least n waits are blocked and has no deadline. The count is not tied to
    // particular threads, so n has to include every wait the test expects to be blocked at that
    // point.
    while (platform::detail::blockedWaiters() < n)
        std::this_thread::yield();
}

// The event is manual-reset, so an open gate lets through every thread, including one that arrives
// later. Threads hold a pointer to the gate, which must therefore outlive their use of it.
struct Gate {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Gate() { CloseHandle(go); }
};

// Reads gate->go before blocking and does not touch the gate afterwards, so the gate may go away
// once the wait has returned.
DWORD waitOnGate(LPVOID parameter) {
    auto* gate = static_cast<Gate*>(parameter);
    return WaitForSingleObject(gate->go, INFINITE) == WAIT_OBJECT_0 ? 42 : 1;
}

class PlatformWait : public ::testing::Test {
protected:
    // Some tests install a clock that is a local variable. Putting the default back here keeps its
    // pointer from reaching the next test.
    void TearDown() override { platform::installClock(nullptr); }
};

TEST_F(PlatformWait, LowestSignalledIndexWins) {
    EventSet events;
    // Set in the order 9, 3, 17 so that the reports 3, 9, 17 can come only from the position in
    // the array, not from the time of setting.
    ASSERT_EQ(SetEvent(events.handles[9]), TRUE);
    ASSERT_EQ(SetEvent(events.handles[3]), TRUE);
    ASSERT_EQ(SetEvent(events.handles[17]), TRUE);
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 9);
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 17);
    EXPECT_EQ(events.waitAny(), WAIT_TIMEOUT);
}

TEST_F(PlatformWait, AutoResetClearedByTheWaitThatReportsItOnly) {
    EventSet events(3);
    SetEvent(events.handles[1]);
    SetEvent(events.handles[2]);
    // Reporting index 1 must not consume index 2.
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(events.handles[2], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events.handles[2], 0), WAIT_TIMEOUT);
    // Index 1 was consumed by the first wait, the one that reported it.
    EXPECT_EQ(WaitForSingleObject(events.handles[1], 0), WAIT_TIMEOUT);
}

TEST_F(PlatformWait, ManualResetStaysSetUntilReset) {
    EventSet events;
    SetEvent(events.handles[8]);
    SetEvent(events.handles[12]);
    // A set manual-reset event hides the ones after it: index 8 wins all three polls, and index 12
    // stays pending until 8 is reset.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 8);
    ASSERT_EQ(ResetEvent(events.handles[8]), TRUE);
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 12);
    EXPECT_EQ(events.waitAny(), WAIT_TIMEOUT);
}

TEST_F(PlatformWait, AutoEventSetThreeTimesIsReportedOnce) {
    EventSet events;
    for (int i = 0; i < 3; ++i)
        SetEvent(events.handles[1]);
    // An event is a flag, not a counter: setting it again while it is set adds nothing, so one
    // wait uses up all three sets.
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(events.waitAny(), WAIT_TIMEOUT);
}

TEST_F(PlatformWait, InitialStateAndResetOfAutoEvent) {
    HANDLE set = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE clear = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(clear, 0), WAIT_TIMEOUT);
    SetEvent(clear);
    // Takes back a signal that no wait has consumed yet.
    ResetEvent(clear);
    EXPECT_EQ(WaitForSingleObject(clear, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_TIMEOUT);
    CloseHandle(set);
    CloseHandle(clear);
}

// A worker loop like the engine's: a scan requested three times while a
// step is pending runs once, before the higher-indexed step.
struct Worker {
    // Index 0 tells the loop to stop; each other index is a step to run.
    std::vector<HANDLE> events;
    HANDLE stepDone = nullptr; // set by the worker after each step
    HANDLE stepSeen = nullptr; // set by the test once it has seen that
    std::mutex mutex;
    // Written under the mutex. The test reads it without locking, which is sound because it first
    // waits for the thread to end.
    std::vector<DWORD> ran;
};

DWORD workerLoop(LPVOID parameter) {
    auto* worker = static_cast<Worker*>(parameter);
    for (;;) {
        DWORD result = WaitForMultipleObjects(static_cast<DWORD>(worker->events.size()),
                                              worker->events.data(), FALSE, INFINITE);
        // The stop event has the lowest index, so it beats pending steps. Set too early, it would
        // end the loop with steps left over.
        if (result == WAIT_OBJECT_0)
            return 0;
        {
            std::lock_guard<std::mutex> lock(worker->mutex);
            worker->ran.push_back(result - WAIT_OBJECT_0);
        }
        // Hand-shake per step: the auto-reset stepDone would merge two quick steps.
        SetEvent(worker->stepDone);
        WaitForSingleObject(worker->stepSeen, INFINITE);
    }
}

TEST_F(PlatformWait, WorkerRunsQueuedStepsLowestFirstAndCoalescesRepeats) {
    EventSet events;
    Worker worker;
    worker.events = events.handles;
    worker.stepDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    worker.stepSeen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // All sets are made before the thread exists, so its first wait finds 1, 9 and 17 pending
    // together and the order depends on the index alone.
    SetEvent(events.handles[17]);
    SetEvent(events.handles[9]);
    SetEvent(events.handles[1]);
    SetEvent(events.handles[1]);
    SetEvent(events.handles[1]);
    HANDLE thread = CreateThread(nullptr, 0, workerLoop, &worker, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Three rounds match three distinct events, not five sets. The worker stays parked on stepSeen
    // until stepDone has been consumed, so each round accounts for exactly one step.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(WaitForSingleObject(worker.stepDone, INFINITE), WAIT_OBJECT_0);
        SetEvent(worker.stepSeen);
    }
    // Sent after the third round, when no step is pending any more, so the stop cannot overtake
    // one.
    SetEvent(events.handles[0]);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(worker.ran, (std::vector<DWORD>{1, 9, 17}));
    CloseHandle(thread);
    CloseHandle(worker.stepDone);
    CloseHandle(worker.stepSeen);
}

TEST_F(PlatformWait, WaitAllNeedsEveryObjectAndConsumesThemTogether) {
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[] = {autoEvent, manualEvent};
    // One of two set: a time-out, and the set auto event is not consumed.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // This wait succeeds at index 0 only because the timed-out wait above left autoEvent set. It
    // consumes the event, which is why autoEvent is set again below.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    SetEvent(autoEvent);
    SetEvent(manualEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    // The successful wait for all consumed the auto-reset event but leaves the manual-reset one
    // set.
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

TEST_F(PlatformWait, WaitAllWakesWhenTheLastObjectIsSet) {
    HANDLE first = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    Gate gate;
    HANDLE thread = CreateThread(nullptr, 0, waitOnGate, &gate, 0, nullptr);
    HANDLE both[] = {first, thread};
    // Starts with a value other than WAIT_OBJECT_0, so the check below cannot pass unless the
    // waiter has stored its result.
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
    // Both must be blocked before the gate opens. Otherwise the thread could end before the waiter
    // looks, and the wait would succeed at once without testing the wake-up.
    waitForBlockedWaiters(2); // the gate's thread and the waiter
    // Opening the gate ends the thread, and its handle is the last object the waiter needs.
    SetEvent(gate.go);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    CloseHandle(first);
    CloseHandle(thread);
}

TEST_F(PlatformWait, SameHandleTwiceInWaitAllIsRefused) {
    // The event starts set, so the refusal below is due to the repeated handle and not to an
    // object that is still clear.
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE twice[] = {event, event};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // In a wait for any it is allowed, and the first index wins.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(PlatformWait, ThreadHandleIsSignalledWhenTheThreadEnds) {
    Gate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, waitOnGate, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    waitForBlockedWaiters(1);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(CloseHandle(thread), TRUE);
}

TEST_F(PlatformWait, ThreadIdsAreDistinct) {
    Gate gate;
    // Opened before the threads start, so both run straight through and the wait for all below can
    // finish.
    SetEvent(gate.go);
    DWORD a = 0, b = 0;
    HANDLE ta = CreateThread(nullptr, 0, waitOnGate, &gate, 0, &a);
    HANDLE tb = CreateThread(nullptr, 0, waitOnGate, &gate, 0, &b);
    EXPECT_NE(a, b);
    HANDLE both[] = {ta, tb};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ta);
    CloseHandle(tb);
}

TEST_F(PlatformWait, ClosingARunningThreadsHandleLeavesTheThreadRunning) {
    Gate gate;
    std::atomic<bool> finished{false};
    // CreateThread takes a plain function pointer, so the lambda below cannot capture. This struct
    // carries its pointers and, being a local, must live until the thread has read them.
    struct Args {
        Gate* gate;
        std::atomic<bool>* finished;
    } args{&gate, &finished};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<Args*>(p);
            WaitForSingleObject(a->gate->go, INFINITE);
            *a->finished = true;
            return 0;
        },
        &args, 0, nullptr);
    waitForBlockedWaiters(1);
    EXPECT_EQ(CloseHandle(thread), TRUE);
    SetEvent(gate.go);
    // With the handle closed there is nothing left to wait on, so the flag is how the test learns
    // that the thread ran on past the gate.
    while (!finished)
        std::this_thread::yield();
    EXPECT_TRUE(finished);
}

TEST_F(PlatformWait, HandleClosedDuringTheWaitStaysValidForIt) {
    Gate gate;
    HANDLE thread = CreateThread(nullptr, 0, waitOnGate, &gate, 0, nullptr);
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {other, thread};
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, INFINITE); });
    // Counts the gate's thread and the waiter. The waiter must have resolved its handles before
    // they are closed, or its wait would fail with an invalid handle instead.
    waitForBlockedWaiters(2);
    // Both handles go away while the waiter holds them; the thread still ends.
    EXPECT_EQ(CloseHandle(thread), TRUE);
    EXPECT_EQ(CloseHandle(other), TRUE);
    SetEvent(gate.go);
    waiter.join();
    // Index 1 is the thread; the event at index 0 was never set.
    EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
}

TEST_F(PlatformWait, OneSetOfAnAutoEventReleasesOneWaiter) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    auto wait = [&] {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
            ++released;
    };
    std::thread a(wait), b(wait);
    // Both threads must be waiting before the set, so that two waiters really compete for one
    // signal.
    waitForBlockedWaiters(2);
    SetEvent(event);
    while (released < 1)
        std::this_thread::yield();
    // One thread has come through, and the other must still be in its wait.
    waitForBlockedWaiters(1);
    EXPECT_EQ(released.load(), 1);
    // The second waiter needs a set of its own; without it one of the joins below would never
    // return.
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    CloseHandle(event);
}

TEST_F(PlatformWait, FiniteTimeoutPassesThroughTheVirtualClock) {
    platform::VirtualClock clock;
    platform::installClock(&clock);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 2500), WAIT_TIMEOUT);
    // The whole time-out reaches the clock as a single sleep of 2500, not as a series of short
    // polls.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{2500});
    EXPECT_EQ(clock.nowMs(), 2500u);
    // A zero time-out only looks; it does not sleep.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(clock.sleeps().size(), 1u);
    CloseHandle(event);
}

TEST_F(PlatformWait, ObjectSignalledDuringAVirtualTimeoutIsReported) {
    platform::VirtualClock clock;
    platform::installClock(&clock);
    HANDLE events[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                       CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // The hook sets the event in the middle of the wait's own sleep. The wait must therefore look
    // at its objects again after sleeping, before it reports a time-out.
    clock.setOnSleep([&](uint32_t) { SetEvent(events[1]); });
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 1000), WAIT_OBJECT_0 + 1);
    // The wait that reported the event also consumed it, as it would without a time-out.
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
    clock.setOnSleep(nullptr);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

TEST_F(PlatformWait, FiniteTimeoutInRealTimeEnds) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // No virtual clock is installed here, so this waits for a real millisecond.
    EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_OBJECT_0);
    CloseHandle(event);
}

struct BadWait {
    const char* name;
    DWORD count;
    bool nullArray;
    // An index into the bad array in the test; 0 leaves the handles as they were created.
    int badKind; // 0 none, 1 null handle, 2 INVALID_HANDLE_VALUE, 3 closed, 4 made-up, 5
                 // device-info set
    DWORD error;
};

class PlatformWaitBad : public ::testing::TestWithParam<BadWait> {};

TEST_P(PlatformWaitBad, FailsWithTheWindowsError) {
    const BadWait& c = GetParam();
    std::vector<HANDLE> handles;
    // Creates at least one handle even for a count of zero, so passed is never empty when back()
    // is used.
    for (DWORD i = 0; i < std::max<DWORD>(c.count, 1); ++i)
        handles.push_back(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // The bad value goes into a copy, so the loop at the end can still close every real handle.
    std::vector<HANDLE> passed = handles;
    HANDLE bad[] = {nullptr,
                    nullptr,
                    INVALID_HANDLE_VALUE,
                    closed,
                    reinterpret_cast<HANDLE>(uintptr_t(0x12345678)),
                    set};
    // Only the last handle is replaced; the ones before it are set events. A wait for any could
    // succeed at index 0, so the expected failure shows that all handles are checked before one is
    // reported.
    if (c.badKind)
        passed.back() = bad[c.badKind];
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.nullArray ? nullptr : passed.data(), FALSE, 0),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
    for (HANDLE h : handles)
        CloseHandle(h);
    SetupDiDestroyDeviceInfoList(set);
}

// A wrong count or a null array gives the invalid-parameter error; one bad handle in a proper
// array gives the invalid-handle error. The limit is 64: 65 is refused here and
// SixtyFourHandlesAreAccepted covers the edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformWaitBad,
    ::testing::Values(BadWait{"NoHandles", 0, false, 0, ERROR_INVALID_PARAMETER},
                      BadWait{"SixtyFive", 65, false, 0, ERROR_INVALID_PARAMETER},
                      BadWait{"NullArray", 1, true, 0, ERROR_INVALID_PARAMETER},
                      BadWait{"NullHandle", 2, false, 1, ERROR_INVALID_HANDLE},
                      BadWait{"InvalidHandleValue", 2, false, 2, ERROR_INVALID_HANDLE},
                      BadWait{"ClosedHandle", 3, false, 3, ERROR_INVALID_HANDLE},
                      BadWait{"MadeUpHandle", 1, false, 4, ERROR_INVALID_HANDLE},
                      BadWait{"DeviceInfoSet", 2, false, 5, ERROR_INVALID_HANDLE}),
    [](const ::testing::TestParamInfo<BadWait>& info) { return info.param.name; });

TEST(PlatformEvents, SixtyFourHandlesAreAccepted) {
    EventSet events(64);
    // Sets the last event alone, so the wait has to look through the full array to find it.
    SetEvent(events.handles[63]);
    EXPECT_EQ(events.waitAny(), WAIT_OBJECT_0 + 63);
}

TEST(PlatformEvents, SetAndResetRefuseWhatIsNotAnEvent) {
    Gate gate;
    SetEvent(gate.go);
    HANDLE thread = CreateThread(nullptr, 0, waitOnGate, &gate, 0, nullptr);
    HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    // A thread handle can be waited on but is not an event, so it is refused just like a closed or
    // null one. The last error is cleared before each call so that each code belongs to the call
    // just made.
    for (HANDLE h : {thread, closed, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_EQ(SetEvent(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(ResetEvent(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(PlatformEvents, NamedEventsAreRefused) {
    SetLastError(0);
    // A name makes creation fail instead of being ignored, so a caller that wants to share an
    // event does not silently get a private one.
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"Global\\x"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(PlatformThreads, ExitCodeAndArgumentReachTheThread) {
    std::atomic<int> seen{0};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            *static_cast<std::atomic<int>*>(p) = 7;
            return 0;
        },
        &seen, 0, nullptr);
    // The handle is signalled once the thread function is done, so the stored value can be read
    // and the local may then go out of scope.
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), 7);
    CloseHandle(thread);
}

TEST(PlatformThreads, SuspendedAndMissingStartAreRefused) {
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    Gate gate;
    // Start routine and argument are valid here, so the flag alone causes the refusal. No thread
    // is started, and the closed gate holds up nobody.
    EXPECT_EQ(CreateThread(nullptr, 0, waitOnGate, &gate, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(PlatformThreads, SleepGoesThroughTheClock) {
    platform::VirtualClock clock;
    platform::installClock(&clock);
    Sleep(103000);
    // An explicit Sleep(0) is recorded, unlike a wait with a zero time-out, which never reaches
    // the clock.
    Sleep(0);
    platform::installClock(nullptr);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{103000, 0}));
}

} // namespace

namespace {

// The parameter is the event handle itself, not a pointer to one, so no local has to stay alive
// for this thread.
DWORD blockForever(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 0;
}

// Threads are detached and the state they use is never destroyed, so a
// process may end while one of them still waits.
TEST(PlatformThreadsDeathTest, ProcessExitsCleanlyWhileAThreadStillRuns) {
    // This style runs the test binary afresh for the child instead of only forking, so the child
    // does not inherit the state of threads that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child closes the thread's handle and exits only once the thread is blocked, so the exit
    // really happens during the wait. An exit that hung or crashed would not give code 0.
    EXPECT_EXIT(
        {
            HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            HANDLE thread = CreateThread(nullptr, 0, blockForever, never, 0, nullptr);
            CloseHandle(thread);
            waitForBlockedWaiters(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
