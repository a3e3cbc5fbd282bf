// How commands reach a drive: the port driver, then the adapter's bus type,
// or, behind a Storport or SCSIport miniport, the disk's friendly name.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"

#include <QString>

#include <cstring>
#include <vector>

namespace {

using errorlines::writeText;

constexpr DWORD kMiniportDescriptorBytes = sizeof(STORAGE_MINIPORT_DESCRIPTOR); // 16
constexpr DWORD kAdapterReplyBytes = 64;
constexpr DWORD kFriendlyNameBufferBytes = 4096;
// Only the first 40 characters of a friendly name are looked at.
constexpr int kFriendlyNameChars = 40;
// The longest device path Windows allows (32767 characters and a NUL), with
// the cbSize field: a larger detail size is not a path.
constexpr DWORD kMaxDetailBytes = sizeof(DWORD) + 32768 * sizeof(WCHAR);
// The mask keeps values 0 to 15 as they are, so BusTypeSata, 11, still matches its row; larger
// values fold onto lower ones, 17 onto 1 for instance.
constexpr BYTE kBusTypeDecidingBits = 0x0F;

// Only the low four bits of the bus type decide; the ATA rows come first.
struct BusTypeRow {
    BYTE busType;
    DriveTransport transport;
};
constexpr BusTypeRow kBusTypes[] = {
    {BusTypeAta, TransportAta},
    {BusTypeSata, TransportAta},
    {BusTypeScsi, TransportScsi},
    {BusTypeSas, TransportScsi},
};

// The friendly-name tests, in order; the first contained text wins.
struct FriendlyNameRow {
    const char* contains;
    DriveTransport transport;
    const char* line;
};
// Order matters because the texts overlap. A name with "SATA Device" also contains "ATA Device",
// and one holding both "SATA" and "SCSI" must resolve to ATA, so the SCSI row stays last.
constexpr FriendlyNameRow kFriendlyNames[] = {
    {"SATA", TransportAta, "Found SATA Device \r\n"},
    {"ATA Device", TransportAta, "Found ATA Device \r\n"},
    {"SCSI", TransportScsi, "Found SCSI Device \r\n"},
};
constexpr char kUnknownDeviceLine[] = "Found Unknown Device \r\n";

// The number of bytes returned is not passed on, so callers zero their output first; fields a
// short answer does not reach then read as zero.
bool queryProperty(HANDLE drive, STORAGE_PROPERTY_ID property, void* out, DWORD outBytes) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = property;
    query.QueryType = PropertyStandardQuery;
    DWORD returned = 0;
    return DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out, outBytes,
                           &returned, nullptr) != FALSE;
}

bool queryDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER& number) {
    DWORD returned = 0;
    return DeviceIoControl(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                           sizeof number, &returned, nullptr) != FALSE;
}

// The low byte of each of the first 40 UTF-16 characters, as Latin-1,
// ending early at the terminating NUL.
QString friendlyNameText(const BYTE* utf16le) {
    QString text;
    for (int i = 0; i < kFriendlyNameChars; ++i) {
        // Both bytes must be zero to end the text: a character such as U+0100 has a zero low byte
        // but does not stop the loop. At most 80 bytes are read, so the buffer must hold that
        // many.
        const BYTE low = utf16le[2 * i];
        const BYTE high = utf16le[2 * i + 1];
        if (low == 0 && high == 0)
            break;
        text.append(QLatin1Char(static_cast<char>(low)));
    }
    return text;
}

// Writes the name and the verdict to the log even when no row matches, so an unknown device can be
// identified from the log.
DriveTransport classifyFriendlyName(DeviceLog* log, const QString& name) {
    DriveTransport transport = TransportUnknown;
    const char* line = kUnknownDeviceLine;
    for (const FriendlyNameRow& row : kFriendlyNames) {
        if (name.contains(QLatin1String(row.contains), Qt::CaseInsensitive)) {
            transport = row.transport;
            line = row.line;
            break;
        }
    }
    writeText(log, name);
    writeText(log, "\r\n");
    writeText(log, line);
    return transport;
}

// SetupDiGetClassDevsW reports failure as INVALID_HANDLE_VALUE, not null; both are treated as no
// set.
bool isInvalidSet(HDEVINFO set) {
    return set == INVALID_HANDLE_VALUE || set == nullptr;
}

} // namespace

// The adapter's bus type is consulted only when the miniport query fails. If that query succeeds
// with some other port driver, the answer is TransportUnknown straight away, without a log line.
DriveTransport DriveCommands::GetTransport(HANDLE drive) {
    STORAGE_MINIPORT_DESCRIPTOR miniport{};
    if (queryProperty(drive, StorageMiniportProperty, &miniport, kMiniportDescriptorBytes)) {
        if (miniport.Portdriver == StoragePortCodeSetStorport ||
            miniport.Portdriver == StoragePortCodeSetSCSIport)
            return GetDiskInterface(drive);
        return TransportUnknown;
    }
    writeText(log, "Call for MINIPORT Interface Determination Fail 0\r\n");

    alignas(STORAGE_ADAPTER_DESCRIPTOR) BYTE reply[kAdapterReplyBytes] = {};
    if (!queryProperty(drive, StorageAdapterProperty, reply, kAdapterReplyBytes)) {
        writeText(log, "Call for SATA/SCSI Interface Determination Fail 0\r\n");
        return TransportUnknown;
    }
    // The field is read by its offset in the raw reply, which was zeroed beforehand.
    const BYTE busType = reply[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)];
    const BYTE decidingBits = busType & kBusTypeDecidingBits;
    for (const BusTypeRow& row : kBusTypes) {
        if (row.busType == decidingBits)
            return row.transport;
    }
    writeText(log, "SATA/SCSI Interface Determination ERROR Returning 0\r\n");
    // The full value and the masked one are both logged, since the table was searched with the
    // masked one.
    errorlines::writeNumberLine(log, "SATA/SCSI Interface Determination ERROR BusType ", busType,
                                errorlines::kDecimal);
    errorlines::writeNumberLine(log, "SATA/SCSI Interface Determination ERROR BusType ",
                                decidingBits, errorlines::kDecimal);
    return TransportUnknown;
}

// Finds the disk interface with the same device number as the open handle and classifies it by its
// friendly name. The handle itself gives no device path, hence the walk over all present disks. No
// match, or a match without a readable name, leaves TransportUnknown.
DriveTransport DriveCommands::GetDiskInterface(HANDLE drive) {
    STORAGE_DEVICE_NUMBER driveNumber{};
    if (!queryDeviceNumber(drive, driveNumber)) {
        writeText(log, "FAILED: Get Device Number \r\n");
        return TransportUnknown;
    }
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (isInvalidSet(set)) {
        writeText(log, "FAILED: INVALID HANDLE \r\n");
        return TransportUnknown;
    }

    // From here on the set must be destroyed, so failures inside the loop use continue and never
    // return.
    DriveTransport result = TransportUnknown;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    // SetupAPI checks cbSize to recognise the structure version, so it must be set before the
    // first enumeration call.
    interfaceData.cbSize = sizeof interfaceData;
    // Every interface is visited: a later match replaces an earlier one.
    for (DWORD index = 0;
         SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, index, &interfaceData);
         ++index) {
        DWORD detailBytes = 0;
        // This sizing call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER
        // while storing the needed size; any other error skips the interface.
        const BOOL sized = SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0,
                                                            &detailBytes, nullptr);
        if ((!sized && GetLastError() != ERROR_INSUFFICIENT_BUFFER) || detailBytes == 0 ||
            detailBytes > kMaxDetailBytes) {
            writeText(log, "FAILED: GET INTERFACE DETAIL ERR \r\n");
            continue;
        }
        // Zeroed, in DWORDs for the record's alignment, with room for a NUL
        // behind the path whatever the answer holds.
        std::vector<DWORD> detailBuffer(detailBytes / sizeof(DWORD) + 2, 0);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(detailBuffer.data());
        // This is the size of the fixed structure, not of the allocation; SetupAPI rejects the
        // call if detailBytes is put here.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // Filled by the second detail call; it identifies the device whose friendly name is read
        // further down.
        SP_DEVINFO_DATA devInfo{};
        devInfo.cbSize = sizeof devInfo;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, detailBytes, nullptr,
                                              &devInfo)) {
            writeText(log, "Get 2nd interface detail err: \r\n");
            continue;
        }

        HANDLE device =
            CreateFileW(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            writeText(log, "Invalid Handle \r\n");
            continue;
        }
        STORAGE_DEVICE_NUMBER interfaceNumber{};
        const bool numbered = queryDeviceNumber(device, interfaceNumber);
        // Closed before the comparison, so that neither outcome leaves the handle open.
        CloseHandle(device);
        if (!numbered || interfaceNumber.DeviceNumber != driveNumber.DeviceNumber)
            continue;

        // Zeroed for each match, so a name stored without its terminator still ends, and nothing
        // carries over from an earlier disk.
        BYTE name[kFriendlyNameBufferBytes] = {};
        if (!SetupDiGetDeviceRegistryPropertyW(set, &devInfo, SPDRP_FRIENDLYNAME, nullptr, name,
                                               kFriendlyNameBufferBytes, nullptr))
            continue;
        // The replacement is unconditional: a later match classified as unknown also overwrites an
        // earlier ATA or SCSI result.
        result = classifyFriendlyName(log, friendlyNameText(name));
    }
    // The loop ends when enumeration fails, and ERROR_NO_MORE_ITEMS is the normal reason. The code
    // must be read before the set is destroyed, as that call may change it.
    if (GetLastError() != ERROR_NO_MORE_ITEMS)
        writeText(log, "FAILED: Enum interface error \r\n");

    // A failure to free the set is only logged; the transport already found is still returned.
    if (!SetupDiDestroyDeviceInfoList(set))
        writeText(log, "Clear List \r\n ");
    return result;
}
