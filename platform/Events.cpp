// Win32 events on the standard library.
#include "platform/Waitable.h"

using platform::detail::EventObject;
using platform::detail::ObjectKind;

namespace platform::detail {

// Never destroyed: threads still waiting at exit keep using them.
std::mutex& waitMutex() {
    static std::mutex* instance = new std::mutex;
    return *instance;
}

std::condition_variable& waitChanged() {
    static std::condition_variable* instance = new std::condition_variable;
    return *instance;
}

} // namespace platform::detail

namespace {

BOOL setState(HANDLE event, bool signalled) {
    auto object = platform::detail::lookupAs<EventObject>(event, ObjectKind::Event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(platform::detail::waitMutex());
        object->signalled = signalled;
    }
    if (signalled)
        platform::detail::waitChanged().notify_all();
    return TRUE;
}

} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name) {
    // Named events would be shared between processes; nothing here needs them.
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE handle = platform::detail::addHandle(
        std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event) {
    return setState(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return setState(event, false);
}
