// Behaviour follows the Windows disk class driver: a query it does not serve
// fails with ERROR_INVALID_FUNCTION; an output buffer too small for even the
// fixed part fails with ERROR_INSUFFICIENT_BUFFER; a property descriptor that
// does not fit whole is cut to the buffer (its Size field still tells the
// full size), which is how callers ask for the size first.
#include "platform/StorageAnswers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace storage {

namespace {

// STATUS_INFO_LENGTH_MISMATCH as Win32 reports it: the input query is short.
constexpr DWORD kErrorBadLength = 24;
// Version and Size, the header every storage descriptor starts with.
constexpr DWORD kDescriptorHeaderBytes = 8;

constexpr DWORD kSectorsPerTrack = 63;
constexpr DWORD kTracksPerCylinder = 255;
constexpr DWORD kPageBytes = 4096;

// A descriptor answer: copies what fits of the descriptor into the output.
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
    const DWORD n = std::min<DWORD>(request.outSize, sizeof(Descriptor));
    std::memcpy(request.out, &d, n);
    request.bytesReturned = n;
    return true;
}

// The descriptors are filled in place and zeroed whole first: their padding
// goes onto the wire too, and a copy need not keep it.
void fillMiniport(const DiskAnswers& d, STORAGE_MINIPORT_DESCRIPTOR& m) {
    std::memset(&m, 0, sizeof(m));
    m.Version = sizeof(m);
    m.Size = sizeof(m);
    m.Portdriver = static_cast<STORAGE_PORT_CODE_SET>(d.portDriver);
    m.LUNResetSupported = 1;
    m.TargetResetSupported = 1;
}

void fillAdapter(const DiskAnswers& d, STORAGE_ADAPTER_DESCRIPTOR& a) {
    std::memset(&a, 0, sizeof(a));
    a.Version = sizeof(a);
    a.Size = sizeof(a);
    a.MaximumTransferLength = d.maxTransferBytes;
    a.MaximumPhysicalPages = d.maxTransferBytes / kPageBytes + 1;
    a.AlignmentMask = 1; // word-aligned buffers, as AHCI adapters ask
    a.CommandQueueing = 1;
    a.AcceleratedTransfer = 1;
    a.BusType = static_cast<BYTE>(d.busType);
    a.BusMajorVersion = 1;
}

bool queryProperty(const DiskAnswers& d, platform::IoRequest& request, DWORD& error) {
    if (!request.in || request.inSize < sizeof(STORAGE_PROPERTY_QUERY)) {
        error = kErrorBadLength;
        return false;
    }
    STORAGE_PROPERTY_QUERY query;
    std::memcpy(&query, request.in, sizeof(query));
    if (query.QueryType != PropertyStandardQuery && query.QueryType != PropertyExistsQuery) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    switch (query.PropertyId) {
    case StorageMiniportProperty: {
        if (d.portDriver < 0)
            break;
        STORAGE_MINIPORT_DESCRIPTOR m;
        fillMiniport(d, m);
        return answerDescriptor(m, query, request, error);
    }
    case StorageAdapterProperty: {
        if (d.busType < 0)
            break;
        STORAGE_ADAPTER_DESCRIPTOR a;
        fillAdapter(d, a);
        return answerDescriptor(a, query, request, error);
    }
    default:
        break;
    }
    error = ERROR_INVALID_FUNCTION;
    return false;
}

// Both geometry queries: the served check, the room for answerBytes, then
// the disk's own query.
bool queryGeometry(const DiskAnswers& d, bool served, DWORD answerBytes,
                   platform::IoRequest& request, DWORD& error, DISK_GEOMETRY_EX& answer) {
    if (!served || !d.geometry) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    if (!request.out || request.outSize < answerBytes) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    uint64_t bytes = 0;
    error = d.geometry(answer.Geometry, bytes);
    if (error != ERROR_SUCCESS)
        return false;
    answer.DiskSize.QuadPart = static_cast<LONGLONG>(bytes);
    return true;
}

bool driveGeometry(const DiskAnswers& d, platform::IoRequest& request, DWORD& error) {
    DISK_GEOMETRY_EX g{};
    if (!queryGeometry(d, d.geometrySupported, sizeof(DISK_GEOMETRY), request, error, g))
        return false;
    std::memcpy(request.out, &g.Geometry, sizeof(g.Geometry));
    request.bytesReturned = sizeof(g.Geometry);
    return true;
}

bool driveGeometryEx(const DiskAnswers& d, platform::IoRequest& request, DWORD& error) {
    // The geometry and the disk size; the partition and detection data that
    // Windows appends after them are not given.
    constexpr DWORD kAnswerBytes = offsetof(DISK_GEOMETRY_EX, Data);
    DISK_GEOMETRY_EX g{};
    if (!queryGeometry(d, d.geometryExSupported, kAnswerBytes, request, error, g))
        return false;
    std::memcpy(request.out, &g, kAnswerBytes);
    request.bytesReturned = kAnswerBytes;
    return true;
}

} // namespace

bool isStorageQuery(DWORD code) {
    return code == IOCTL_STORAGE_QUERY_PROPERTY || code == IOCTL_STORAGE_GET_DEVICE_NUMBER ||
           code == IOCTL_DISK_GET_DRIVE_GEOMETRY || code == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX;
}

DISK_GEOMETRY derivedGeometry(uint64_t sizeBytes, DWORD bytesPerSector, MEDIA_TYPE media) {
    DISK_GEOMETRY g{};
    g.MediaType = media;
    g.BytesPerSector = bytesPerSector;
    g.SectorsPerTrack = kSectorsPerTrack;
    g.TracksPerCylinder = kTracksPerCylinder;
    g.Cylinders.QuadPart = static_cast<LONGLONG>(
        sizeBytes / (uint64_t(bytesPerSector) * kSectorsPerTrack * kTracksPerCylinder));
    return g;
}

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

bool answerStorageQuery(const DiskAnswers& d, platform::IoRequest& request, DWORD& error) {
    switch (request.code) {
    case IOCTL_STORAGE_QUERY_PROPERTY:
        return queryProperty(d, request, error);
    case IOCTL_STORAGE_GET_DEVICE_NUMBER:
        if (!d.deviceNumberSupported) {
            error = ERROR_INVALID_FUNCTION;
            return false;
        }
        // A whole disk is partition 0.
        return answerDeviceNumber(d.deviceNumber, 0, request, error);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        return driveGeometry(d, request, error);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX:
        return driveGeometryEx(d, request, error);
    default:
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
}

} // namespace storage
