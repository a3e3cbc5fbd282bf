// The storage queries a simulated disk answers, from its description: the
// answers themselves are StorageAnswers.h's.
#pragma once

#include "platform/StorageAnswers.h"
#include "platform/simulated/SimulatedBackend.h"

namespace simulated {

using storage::answerDeviceNumber;
using storage::isStorageQuery;

// Answers one storage query from the drive's description.
bool answerStorageQuery(const DriveDescription& d, platform::IoRequest& request, DWORD& error);
// The geometry a disk reports: the description's, or one derived from the
// capacity (512-byte sectors, 63 sectors per track, 255 tracks per cylinder).
DISK_GEOMETRY geometryOf(const DriveDescription& d);

} // namespace simulated
