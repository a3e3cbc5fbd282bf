// The handle table: HANDLE values are opaque numbers that name kernel
// objects of this layer. A value is never a pointer, never null, never
// INVALID_HANDLE_VALUE and never reused, so a stale handle cannot reach a
// newer object.
#pragma once

#include "platform/win32.h"

#include <memory>

namespace platform::detail {

enum class ObjectKind { Device, Event, Thread, DeviceInfoSet };

struct KernelObject {
    explicit KernelObject(ObjectKind k) : kind(k) {}
    virtual ~KernelObject() = default;
    const ObjectKind kind;
};

// Enters an object into the table and returns its new handle.
HANDLE addHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null. The caller's reference keeps the
// object alive even if the handle is closed meanwhile.
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

template <class T> std::shared_ptr<T> lookupAs(HANDLE handle, ObjectKind kind) {
    std::shared_ptr<KernelObject> object = lookupHandle(handle);
    if (!object || object->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}

// Removes a handle whose object is accepted by the predicate; returns the
// object (so that it is destroyed outside the table's lock) or null.
std::shared_ptr<KernelObject> removeHandle(HANDLE handle, bool (*accept)(ObjectKind));

} // namespace platform::detail
