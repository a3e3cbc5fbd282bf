// An open device behind a handle.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/Handles.h"

#include <memory>
#include <string>

namespace platform::detail {

// The members are const, so they stay as constructed; the shared_ptr keeps the Device alive at
// least as long as this object exists.
struct DeviceObject : KernelObject {
    DeviceObject(std::shared_ptr<Device> d, std::string p, DWORD a)
        : KernelObject(ObjectKind::Device), device(std::move(d)), path(std::move(p)), access(a) {}
    const std::shared_ptr<Device> device;
    const std::string path;
    const DWORD access;
};

} // namespace platform::detail
