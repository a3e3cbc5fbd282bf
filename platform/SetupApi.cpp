// The SetupAPI disk-interface calls over the back end's interface list.
//
// A device-info set holds a snapshot of the list taken when it was made, as
// Windows does; interface i of the set belongs to device instance i + 1,
// which the interface and device records carry in their Reserved fields.
#include "platform/DriveBackend.h"
#include "platform/Handles.h"

#include <cstddef>
#include <cstring>
#include <vector>

using platform::detail::ObjectKind;

const GUID GUID_DEVINTERFACE_DISK = {
    0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

namespace {

// The setup class of disk drives, reported in the device records.
const GUID kDiskDriveClass = {
    0x4d36e967, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

constexpr DWORD kKnownFlags =
    DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;
constexpr DWORD kDiskListFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;

struct DeviceInfoSet : platform::detail::KernelObject {
    DeviceInfoSet() : KernelObject(ObjectKind::DeviceInfoSet) {}
    std::vector<platform::DiskInterface> interfaces;
};

std::shared_ptr<DeviceInfoSet> findSet(HDEVINFO set) {
    auto object = platform::detail::lookupAs<DeviceInfoSet>(set, ObjectKind::DeviceInfoSet);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The interface an interface or device record names, or null.
const platform::DiskInterface* interfaceAt(const DeviceInfoSet& set, ULONG_PTR reserved) {
    if (reserved == 0 || reserved > set.interfaces.size())
        return nullptr;
    return &set.interfaces[reserved - 1];
}

bool hasName(const platform::DiskInterface& entry) {
    return entry.hasFriendlyName && !entry.friendlyName.empty();
}

} // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) {
    if ((flags & ~kKnownFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = std::make_shared<DeviceInfoSet>();
    // Only the present disk interfaces exist on this platform; any other
    // question gets a valid, empty set.
    if (classGuid && *classGuid == GUID_DEVINTERFACE_DISK &&
        (flags & kDiskListFlags) == kDiskListFlags && !(flags & DIGCF_ALLCLASSES) && !enumerator)
        set->interfaces = platform::backend().diskInterfaces();
    HDEVINFO handle = platform::detail::addHandle(std::move(set));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA devInfo, const GUID* guid,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData) {
    auto object = findSet(set);
    if (!object)
        return FALSE;
    if (!guid || !interfaceData)
        return fail(ERROR_INVALID_PARAMETER);
    if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    if (devInfo && devInfo->cbSize != sizeof(SP_DEVINFO_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    if (!(*guid == GUID_DEVINTERFACE_DISK))
        return fail(ERROR_NO_MORE_ITEMS);

    // With a device record, only that device's one interface is listed.
    ULONG_PTR position = 0;
    if (devInfo) {
        if (!interfaceAt(*object, devInfo->Reserved))
            return fail(ERROR_INVALID_PARAMETER);
        if (memberIndex != 0)
            return fail(ERROR_NO_MORE_ITEMS);
        position = devInfo->Reserved;
    } else {
        if (memberIndex >= object->interfaces.size())
            return fail(ERROR_NO_MORE_ITEMS);
        position = static_cast<ULONG_PTR>(memberIndex) + 1;
    }
    interfaceData->InterfaceClassGuid = GUID_DEVINTERFACE_DISK;
    interfaceData->Flags = SPINT_ACTIVE;
    interfaceData->Reserved = position;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA devInfo) {
    auto object = findSet(set);
    if (!object)
        return FALSE;
    if (!interfaceData)
        return fail(ERROR_INVALID_PARAMETER);
    if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    const platform::DiskInterface* entry = interfaceAt(*object, interfaceData->Reserved);
    if (!entry)
        return fail(ERROR_INVALID_PARAMETER);

    const std::u16string& path = entry->devicePath;
    size_t needed =
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR);
    DWORD required = static_cast<DWORD>(needed);

    // The first call of the two: no buffer, only the size.
    if (!detail) {
        if (detailSize != 0)
            return fail(ERROR_INVALID_USER_BUFFER);
        if (requiredSize)
            *requiredSize = required;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The caller's cbSize says which layout the buffer has; it must be
    // readable before it is looked at.
    if (detailSize < sizeof(detail->cbSize) ||
        detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return fail(ERROR_INVALID_USER_BUFFER);
    if (devInfo && devInfo->cbSize != sizeof(SP_DEVINFO_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    if (detailSize < required) {
        if (requiredSize)
            *requiredSize = required;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    if (requiredSize)
        *requiredSize = required;
    if (devInfo) {
        devInfo->ClassGuid = kDiskDriveClass;
        devInfo->DevInst = static_cast<DWORD>(interfaceData->Reserved);
        devInfo->Reserved = interfaceData->Reserved;
    }
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA devInfo, DWORD property,
                                       PDWORD regDataType, PBYTE buffer, DWORD bufferSize,
                                       PDWORD requiredSize) {
    auto object = findSet(set);
    if (!object)
        return FALSE;
    if (!devInfo)
        return fail(ERROR_INVALID_PARAMETER);
    if (devInfo->cbSize != sizeof(SP_DEVINFO_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    const platform::DiskInterface* entry = interfaceAt(*object, devInfo->Reserved);
    if (!entry)
        return fail(ERROR_INVALID_PARAMETER);
    if (!buffer && bufferSize != 0)
        return fail(ERROR_INVALID_PARAMETER);
    // The friendly name is the only property held; a missing one reads as
    // Windows reports an absent property.
    if (property != SPDRP_FRIENDLYNAME || !hasName(*entry))
        return fail(ERROR_INVALID_DATA);

    const std::u16string& name = entry->friendlyName;
    DWORD required = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    if (regDataType)
        *regDataType = REG_SZ;
    if (requiredSize)
        *requiredSize = required;
    if (bufferSize < required)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    // REG_SZ: UTF-16 little-endian with its terminator.
    for (size_t i = 0; i <= name.size(); ++i) {
        char16_t c = i < name.size() ? name[i] : u'\0';
        buffer[2 * i] = static_cast<BYTE>(c & 0xFF);
        buffer[2 * i + 1] = static_cast<BYTE>(c >> 8);
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    auto object = platform::detail::removeHandle(
        set, [](ObjectKind kind) { return kind == ObjectKind::DeviceInfoSet; });
    if (!object)
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
