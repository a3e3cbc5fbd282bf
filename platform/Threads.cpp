// CreateThread on std::thread, and Sleep through the platform clock.
//
// The std::thread is detached: the thread object (what its handle names)
// lives as long as either a handle or the running thread holds it, so
// closing the handle of a running thread is safe, and a thread still
// running when the process exits does not abort it the way a joinable
// std::thread's destructor would. The state such a thread may still touch
// at exit (handle table, wait lock, back end, clocks) is never destroyed.
#include "platform/Clock.h"
#include "platform/Waitable.h"

#include <atomic>
#include <system_error>
#include <thread>

using platform::detail::ThreadObject;

namespace {

// Thread ids are small nonzero numbers, spaced by 4 as on Windows.
std::atomic<DWORD> nextThreadId{0x1004};

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Threads here always run at once.
    if (creationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->id = nextThreadId.fetch_add(4);
    // The handle exists before the thread runs, so a thread that ends at
    // once still finds its object.
    HANDLE handle = platform::detail::addHandle(object);
    try {
        std::thread([object, start, parameter] {
            DWORD code = start(parameter);
            {
                std::lock_guard<std::mutex> lock(platform::detail::waitMutex());
                object->exitCode = code;
                object->signalled = true;
            }
            platform::detail::waitChanged().notify_all();
        }).detach();
    } catch (const std::system_error&) {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = object->id;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

void Sleep(DWORD milliseconds) {
    platform::clock().sleepMs(milliseconds);
}
