// Behaviour follows the Windows disk class driver, as the simulated drives
// do: a query not served fails with ERROR_INVALID_FUNCTION; an output buffer
// too small for even the fixed part fails with ERROR_INSUFFICIENT_BUFFER; a
// property descriptor that does not fit whole is cut to the buffer.
#include "platform/linux/StorageAnswers.h"

#include <algorithm>
#include <cstring>

namespace linuxdrives {

namespace {

// STATUS_INFO_LENGTH_MISMATCH as Win32 reports it: the input query is short.
constexpr DWORD kErrorBadLength = 24;
// Version and Size, the header every storage descriptor starts with.
constexpr DWORD kDescriptorHeaderBytes = 8;
// With 255 tracks this makes 63 * 255 = 16065 sectors per cylinder.
constexpr DWORD kSectorsPerTrack = 63;
constexpr DWORD kTracksPerCylinder = 255;
constexpr DWORD kPageBytes = 4096;

// Ties a bus to the Windows bus type it reports and to whether the miniport property is answered
// for it.
struct BusRow {
    DiskBus bus;
    BYTE busType;
    bool hasMiniport;
};
// Rows are found by their bus, but the SCSI row must stay at index 2, because rowOf falls back to
// it by position.
constexpr BusRow kBuses[] = {
    {DiskBus::Libata, BusTypeSata, true},    {DiskBus::Sas, BusTypeSas, true},
    {DiskBus::Scsi, BusTypeScsi, true},      {DiskBus::Usb, BusTypeUsb, false},
    {DiskBus::LibataPata, BusTypeAta, true},
};

// A bus without a row is treated as plain SCSI, so the lookup cannot fail.
const BusRow& rowOf(DiskBus bus) {
    for (const BusRow& row : kBuses)
        if (row.bus == bus)
            return row;
    return kBuses[2];
}

// An exists query succeeds with no bytes and needs no output buffer. A standard query copies as
// much of the descriptor as the buffer holds.
template <class Descriptor>
bool answerDescriptor(const Descriptor& d, const STORAGE_PROPERTY_QUERY& query,
                      platform::IoRequest& request, DWORD& error) {
    if (query.QueryType == PropertyExistsQuery) {
        request.bytesReturned = 0;
        return true;
    }
    if (request.outSize < kDescriptorHeaderBytes || !request.out) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    // With an 8-byte buffer only Version and Size are copied. Size still gives the full length, so
    // the caller can ask again with a buffer that fits.
    const DWORD n = std::min<DWORD>(request.outSize, sizeof(Descriptor));
    std::memcpy(request.out, &d, n);
    request.bytesReturned = n;
    return true;
}

STORAGE_MINIPORT_DESCRIPTOR miniportDescriptor() {
    STORAGE_MINIPORT_DESCRIPTOR m{};
    m.Version = sizeof(m);
    m.Size = sizeof(m);
    m.Portdriver = StoragePortCodeSetStorport;
    m.LUNResetSupported = 1;
    m.TargetResetSupported = 1;
    return m;
}

STORAGE_ADAPTER_DESCRIPTOR adapterDescriptor(const DiskFacts& f) {
    STORAGE_ADAPTER_DESCRIPTOR a{};
    a.Version = sizeof(a);
    a.Size = sizeof(a);
    a.MaximumTransferLength = f.maxTransferBytes;
    // A buffer that starts inside a page touches one page more than its length suggests: 65536
    // bytes give 65536 / 4096 + 1 = 17.
    a.MaximumPhysicalPages = f.maxTransferBytes / kPageBytes + 1;
    // A mask of 1 asks for buffers aligned to two bytes.
    a.AlignmentMask = 1;
    a.CommandQueueing = 1;
    a.AcceleratedTransfer = 1;
    a.BusType = rowOf(f.bus).busType;
    a.BusMajorVersion = 1;
    return a;
}

bool queryProperty(const DiskFacts& f, platform::IoRequest& request, DWORD& error) {
    if (!request.in || request.inSize < sizeof(STORAGE_PROPERTY_QUERY)) {
        error = kErrorBadLength;
        return false;
    }
    // Copied out rather than cast, since the input buffer need not be aligned for the structure.
    STORAGE_PROPERTY_QUERY query;
    std::memcpy(&query, request.in, sizeof(query));
    // Other query types are turned down before the property is looked at, so they get this error
    // even for a property that is not served.
    if (query.QueryType != PropertyStandardQuery && query.QueryType != PropertyExistsQuery) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    switch (query.PropertyId) {
    case StorageMiniportProperty:
        // Leaves the switch for the ERROR_INVALID_FUNCTION below, so a disk without a miniport
        // answers as for an unknown property.
        if (!rowOf(f.bus).hasMiniport)
            break;
        return answerDescriptor(miniportDescriptor(), query, request, error);
    case StorageAdapterProperty:
        return answerDescriptor(adapterDescriptor(f), query, request, error);
    default:
        break;
    }
    error = ERROR_INVALID_FUNCTION;
    return false;
}

// The buffer is checked before size is called, so a buffer that is too small fails without
// querying the disk. An error from size goes back unchanged and nothing is written.
bool driveGeometry(const DiskFacts& f, const SizeQuery& size, platform::IoRequest& request,
                   DWORD& error) {
    if (!request.out || request.outSize < sizeof(DISK_GEOMETRY)) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    uint64_t bytes = 0;
    error = size(bytes);
    if (error != ERROR_SUCCESS)
        return false;
    const DISK_GEOMETRY g = geometryOf(f, bytes);
    std::memcpy(request.out, &g, sizeof(g));
    request.bytesReturned = sizeof(g);
    return true;
}

bool driveGeometryEx(const DiskFacts& f, const SizeQuery& size, platform::IoRequest& request,
                     DWORD& error) {
    // The geometry and the disk size; the partition and detection data that
    // Windows appends after them are not given.
    constexpr DWORD kAnswerBytes = offsetof(DISK_GEOMETRY_EX, Data);
    if (!request.out || request.outSize < kAnswerBytes) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    uint64_t bytes = 0;
    error = size(bytes);
    if (error != ERROR_SUCCESS)
        return false;
    DISK_GEOMETRY_EX g{};
    g.Geometry = geometryOf(f, bytes);
    g.DiskSize.QuadPart = static_cast<LONGLONG>(bytes);
    // Copies only up to Data, so a buffer shorter than the whole DISK_GEOMETRY_EX is accepted as
    // long as it holds the geometry and the disk size.
    std::memcpy(request.out, &g, kAnswerBytes);
    request.bytesReturned = kAnswerBytes;
    return true;
}

} // namespace

// These are the codes answerStorageQuery has a case for. A code added to one must be added to the
// other, or it is either not recognised here or fails there with ERROR_INVALID_FUNCTION.
bool isStorageQuery(DWORD code) {
    return code == IOCTL_STORAGE_QUERY_PROPERTY || code == IOCTL_STORAGE_GET_DEVICE_NUMBER ||
           code == IOCTL_DISK_GET_DRIVE_GEOMETRY || code == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX;
}

// logicalBlockBytes must not be zero, as it is part of the divisor.
DISK_GEOMETRY geometryOf(const DiskFacts& f, uint64_t sizeBytes) {
    DISK_GEOMETRY g{};
    g.MediaType = f.removable ? RemovableMedia : FixedMedia;
    g.BytesPerSector = f.logicalBlockBytes;
    g.SectorsPerTrack = kSectorsPerTrack;
    g.TracksPerCylinder = kTracksPerCylinder;
    // With 512-byte sectors a cylinder is 512 * 63 * 255 = 8225280 bytes, so a disk of
    // 1000204886016 bytes has 121601 cylinders. The division drops the partial last cylinder, so
    // the geometry can describe less than the real size.
    g.Cylinders.QuadPart = static_cast<LONGLONG>(
        sizeBytes / (uint64_t(f.logicalBlockBytes) * kSectorsPerTrack * kTracksPerCylinder));
    return g;
}

// The partition number is a parameter so that the same answer can serve a partition as well as a
// whole disk.
bool answerDeviceNumber(DWORD deviceNumber, DWORD partitionNumber, platform::IoRequest& request,
                        DWORD& error) {
    if (!request.out || request.outSize < sizeof(STORAGE_DEVICE_NUMBER)) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    STORAGE_DEVICE_NUMBER n{FILE_DEVICE_DISK, deviceNumber, partitionNumber};
    std::memcpy(request.out, &n, sizeof(n));
    request.bytesReturned = sizeof(n);
    return true;
}

// Only the two geometry codes call size. The device number comes straight from the argument, and
// the property answers come from the facts.
bool answerStorageQuery(const DiskFacts& f, DWORD number, const SizeQuery& size,
                        platform::IoRequest& request, DWORD& error) {
    switch (request.code) {
    case IOCTL_STORAGE_QUERY_PROPERTY:
        return queryProperty(f, request, error);
    case IOCTL_STORAGE_GET_DEVICE_NUMBER:
        // A whole disk is partition 0.
        return answerDeviceNumber(number, 0, request, error);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        return driveGeometry(f, size, request, error);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX:
        return driveGeometryEx(f, size, request, error);
    default:
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
}

} // namespace linuxdrives
