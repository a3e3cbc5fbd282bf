// The handle table, the heap's leak count and the per-thread last error.
#include "platform/DriveBackend.h"
#include "platform/Heap.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Exercises the Windows-style calls of the platform layer and checks their side effects through
// the layer's own counters. A counting test reads the open handles or live heap blocks first and
// compares with that base at the end, so whatever else the process holds makes no difference while
// it stays constant. Where a failure's code matters, the last error is set to 0 first, so that a
// stale code can't pass.
DWORD returnAtOnce(LPVOID) {
    return 0;
}

TEST(PlatformHandles, ValuesAreOpaqueDistinctAndNeverReused) {
    std::set<HANDLE> seen;
    // Each handle is closed before the next is made, so a table that hands out freed values again
    // could repeat one within these rounds, and insert would return false.
    for (int round = 0; round < 50; ++round) {
        HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(seen.insert(h).second) << "handle value reused";
        CloseHandle(h);
    }
}

TEST(PlatformHandles, CountFollowsEveryKindOfObject) {
    int base = platform::openHandleCount();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, returnAtOnce, nullptr, 0, nullptr);
    // A device information set counts like any other handle, but it is released by
    // SetupDiDestroyDeviceInfoList and not by CloseHandle.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_EQ(platform::openHandleCount(), base + 3);
    WaitForSingleObject(thread, INFINITE);
    // An ended thread's handle is open until closed.
    EXPECT_EQ(platform::openHandleCount(), base + 3);
    EXPECT_EQ(CloseHandle(thread), TRUE);
    EXPECT_EQ(CloseHandle(event), TRUE);
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), TRUE);
    EXPECT_EQ(platform::openHandleCount(), base);
}

TEST(PlatformHandles, ClosingUnknownOrClosedHandlesFails) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(CloseHandle(event), TRUE);
    int base = platform::openHandleCount();
    // The event is already closed here, and the process heap is a real handle that CloseHandle
    // must still refuse.
    for (HANDLE h : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                     reinterpret_cast<HANDLE>(uintptr_t(0xBAD0)), GetProcessHeap()}) {
        SetLastError(0);
        EXPECT_EQ(CloseHandle(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(platform::openHandleCount(), base);
}

TEST(PlatformHandles, ConcurrentOpenAndCloseKeepTheCount) {
    int base = platform::openHandleCount();
    std::vector<std::thread> threads;
    // Together 8 x 500 = 4000 events are opened and closed; an unguarded counter could lose
    // updates and end away from base.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
                SetEvent(h);
                WaitForSingleObject(h, 0);
                CloseHandle(h);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(platform::openHandleCount(), base);
}

TEST(PlatformHeap, ZeroMemoryIsHonouredAndBlocksAreCounted) {
    int base = platform::liveHeapAllocations();
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap, GetProcessHeap());
    auto* zeroed = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 556));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 556; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    void* plain = HeapAlloc(heap, 0, 64);
    // A request for zero bytes still yields a block of its own: it is counted, as the third of
    // base + 3, and has to be freed.
    void* empty = HeapAlloc(heap, 0, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(platform::liveHeapAllocations(), base + 3);
    EXPECT_EQ(HeapFree(heap, 0, zeroed), TRUE);
    EXPECT_EQ(HeapFree(heap, 0, plain), TRUE);
    EXPECT_EQ(HeapFree(heap, 0, empty), TRUE);
    EXPECT_EQ(platform::liveHeapAllocations(), base);
}

TEST(PlatformHeap, ForeignAndDoublyFreedBlocksAreRefused) {
    HANDLE heap = GetProcessHeap();
    void* block = HeapAlloc(heap, 0, 16);
    ASSERT_EQ(HeapFree(heap, 0, block), TRUE);
    int base = platform::liveHeapAllocations();
    SetLastError(0);
    EXPECT_EQ(HeapFree(heap, 0, block), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    int onStack = 0;
    EXPECT_EQ(HeapFree(heap, 0, &onStack), FALSE);
    // Freeing null succeeds without doing anything, so the count is still at base after all three
    // calls.
    EXPECT_EQ(HeapFree(heap, 0, nullptr), TRUE);
    EXPECT_EQ(platform::liveHeapAllocations(), base);
    // Another heap handle is not the process heap.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetLastError(0);
    EXPECT_EQ(HeapAlloc(event, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

TEST(PlatformErrors, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_IO_DEVICE);
    DWORD inThread = 0xFFFF;
    // join() ends the thread before inThread is read. The start value 0xFFFF proves that the
    // thread stored the zero it found.
    std::thread([&] {
        inThread = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(inThread, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
}

TEST(PlatformErrors, SetErrorModeReturnsThePreviousMode) {
    UINT original = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(original), 0u);
}

} // namespace
