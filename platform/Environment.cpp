// GetEnvironmentVariableA: the back end may supply a value (a simulated
// machine's SystemDrive); otherwise the process environment answers.
#include "platform/DriveBackend.h"

#include <cstdlib>
#include <cstring>

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string value;
    if (!platform::backend().environment(name, value)) {
        const char* process = std::getenv(name);
        if (!process) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return 0;
        }
        value = process;
    }
    // A C string ends at its first NUL.
    value.resize(std::strlen(value.c_str()));
    DWORD length = static_cast<DWORD>(value.size());
    // Too small: the size needed, terminator included, and nothing copied.
    if (!buffer || size <= length)
        return length + 1;
    std::memcpy(buffer, value.c_str(), length + 1);
    // Lets a caller tell an empty value (0, no error) from a missing one.
    SetLastError(ERROR_SUCCESS);
    return length;
}
