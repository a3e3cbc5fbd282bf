// The storage queries a disk answers, as the Windows disk class driver
// answers them, for both drive back ends: its properties (port driver, bus
// type), its device number and its geometry. Each back end says what it
// knows of the disk; the answers' layout and their errors are kept here.
#pragma once

#include "platform/DriveBackend.h"

#include <functional>

namespace storage {

// The disk's geometry and size in bytes: ERROR_SUCCESS, or the Windows
// error of the query.
using GeometryQuery = std::function<DWORD(DISK_GEOMETRY& geometry, uint64_t& sizeBytes)>;

struct DiskAnswers {
    int portDriver = -1; // StorageMiniportProperty's STORAGE_PORT_CODE_SET; < 0: not served
    int busType = -1;    // StorageAdapterProperty's STORAGE_BUS_TYPE; < 0: not served
    DWORD maxTransferBytes = 0;
    bool deviceNumberSupported = true;
    DWORD deviceNumber = 0;
    bool geometrySupported = true;   // IOCTL_DISK_GET_DRIVE_GEOMETRY
    bool geometryExSupported = true; // IOCTL_DISK_GET_DRIVE_GEOMETRY_EX
    GeometryQuery geometry;
};

bool isStorageQuery(DWORD code);
// Answers one storage query of the disk.
bool answerStorageQuery(const DiskAnswers& disk, platform::IoRequest& request, DWORD& error);
// IOCTL_STORAGE_GET_DEVICE_NUMBER with the given numbers.
bool answerDeviceNumber(DWORD deviceNumber, DWORD partitionNumber, platform::IoRequest& request,
                        DWORD& error);
// The geometry the old query reports for a disk of sizeBytes: 63 sectors per
// track, 255 tracks per cylinder, and as many whole cylinders as fit.
DISK_GEOMETRY derivedGeometry(uint64_t sizeBytes, DWORD bytesPerSector, MEDIA_TYPE media);

} // namespace storage
