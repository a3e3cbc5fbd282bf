// The storage queries a disk answers: its properties (port driver, bus type),
// its device number and its geometry.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"

namespace simulated {

bool isStorageQuery(DWORD code);
// Answers one storage query from the drive's description.
bool answerStorageQuery(const DriveDescription& d, platform::IoRequest& request, DWORD& error);
// IOCTL_STORAGE_GET_DEVICE_NUMBER with the given numbers.
bool answerDeviceNumber(DWORD deviceNumber, DWORD partitionNumber, platform::IoRequest& request,
                        DWORD& error);
// The geometry a disk reports: the description's, or one derived from the
// capacity (512-byte sectors, 63 sectors per track, 255 tracks per cylinder).
DISK_GEOMETRY geometryOf(const DriveDescription& d);

} // namespace simulated
