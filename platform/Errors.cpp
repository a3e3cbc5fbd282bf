// The calling thread's last error, and the process error mode.
#include "platform/win32.h"

#include <atomic>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<UINT> errorMode{0};
} // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

// There are no critical-error boxes on this platform; the mode is only kept
// so that callers see the previous value as Windows returns it.
UINT SetErrorMode(UINT mode) {
    return errorMode.exchange(mode);
}
