// CreateFile, CloseHandle, CancelIo and DeviceIoControl over the back end.
#include "platform/DeviceObject.h"
#include "platform/Text.h"

#include <algorithm>

using platform::detail::DeviceObject;
using platform::detail::ObjectKind;

namespace {

// Shared by both CreateFile forms. Failure is INVALID_HANDLE_VALUE, not null, with the reason in
// the last error, so callers must compare against that value.
HANDLE openDevice(const std::string& path, DWORD access) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    // The returned pointer alone decides success; error is read only when no device comes back.
    std::shared_ptr<platform::Device> device = platform::backend().open(path, access, error);
    if (!device) {
        // A back end that returns no device but leaves error untouched must not make a failed open
        // report ERROR_SUCCESS, so ERROR_FILE_NOT_FOUND stands in.
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = platform::detail::addHandle(
        std::make_shared<DeviceObject>(std::move(device), path, access));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// A device-info set is not a kernel handle: it is released with
// SetupDiDestroyDeviceInfoList only, as on Windows.
bool closableByCloseHandle(ObjectKind kind) {
    // Runs inside removeHandle while the table's mutex is held, so it must not call back into the
    // handle table.
    return kind != ObjectKind::DeviceInfoSet;
}

} // namespace

// Only the name and the access mask reach the back end; the other arguments have no effect here.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    // Checked before the call because building a std::string from a null pointer is undefined. An
    // empty name passes and fails in openDevice with ERROR_PATH_NOT_FOUND.
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return openDevice(fileName, desiredAccess);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return openDevice(platform::detail::utf16ToUtf8(fileName), desiredAccess);
}

BOOL CloseHandle(HANDLE handle) {
    // Unknown, already closed and device-info set handles all give null. Otherwise the table's
    // reference moves here and is dropped on return, after the table's lock is released; a
    // DeviceIoControl still running keeps the object until it ends.
    std::shared_ptr<platform::detail::KernelObject> object =
        platform::detail::removeHandle(handle, closableByCloseHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL CancelIo(HANDLE handle) {
    // A handle of another kind, such as an event, yields null just like an unknown one.
    auto object = platform::detail::lookupAs<DeviceObject>(handle, ObjectKind::Device);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->device->cancelIo();
    return TRUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
    // The reference keeps the device alive through the call even if another
    // thread closes the handle meanwhile.
    auto object = platform::detail::lookupAs<DeviceObject>(device, ObjectKind::Device);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Requests are synchronous here; a size without a buffer would send the
    // device outside the caller's memory.
    if (overlapped || (!inBuffer && inBufferSize) || (!outBuffer && outBufferSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::IoRequest request;
    request.code = ioControlCode;
    request.in = static_cast<const BYTE*>(inBuffer);
    request.inSize = inBufferSize;
    request.out = static_cast<BYTE*>(outBuffer);
    request.outSize = outBufferSize;
    DWORD error = ERROR_SUCCESS;
    bool ok = object->device->control(request, error);
    // Written on failure too, but left alone by the refusals above. The count is capped at the
    // caller's buffer: 600 reported for a 512-byte buffer is returned as 512.
    if (bytesReturned)
        *bytesReturned = std::min(request.bytesReturned, outBufferSize);
    if (!ok) {
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
