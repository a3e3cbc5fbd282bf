/*
 * Turns positive errno values into Windows error codes through one table with two entry points. A
 * value without a row becomes ERROR_IO_DEVICE. The open variant first picks out the values that
 * mean a missing path, so ENOENT gives ERROR_FILE_NOT_FOUND there but ERROR_DEVICE_NOT_CONNECTED
 * for a request.
 */
#include "platform/linux/ErrnoMap.h"

#include <cerrno>

namespace linuxdrives {

namespace {

struct ErrnoRow {
    int errnoValue;
    DWORD windowsError;
};

constexpr ErrnoRow kRequestErrors[] = {
    // The request is refused.
    {ENOTTY, ERROR_INVALID_FUNCTION},
    {EOPNOTSUPP, ERROR_INVALID_FUNCTION},
    {ENOSYS, ERROR_INVALID_FUNCTION},
    {EPERM, ERROR_ACCESS_DENIED},
    {EACCES, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EFAULT, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    // The device went away.
    {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
    {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
    {ENOMEDIUM, ERROR_DEVICE_NOT_CONNECTED},
    {ENOENT, ERROR_DEVICE_NOT_CONNECTED},
    // The command ran out of time.
    {ETIMEDOUT, ERROR_SEM_TIMEOUT},
};

// Expects the positive errno: a negated one matches no row and would read as a device error.
DWORD lookUp(int errnoValue) {
    for (const ErrnoRow& row : kRequestErrors)
        if (row.errnoValue == errnoValue)
            return row.windowsError;
    return ERROR_IO_DEVICE;
}

} // namespace

DWORD windowsErrorOfErrno(int errnoValue) {
    return lookUp(errnoValue);
}

DWORD windowsErrorOfOpen(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    default:
        return lookUp(errnoValue);
    }
}

} // namespace linuxdrives
