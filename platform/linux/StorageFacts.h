// The storage queries a disk answers from what sysfs and the block layer
// tell of it: port driver, bus type, device number and geometry. The
// answers themselves are StorageAnswers.h's.
#pragma once

#include "platform/StorageAnswers.h"
#include "platform/linux/SysfsDisks.h"

#include <functional>

namespace linuxdrives {

// The disk's size in bytes: ERROR_SUCCESS, or the Windows error of the query.
using SizeQuery = std::function<DWORD(uint64_t& bytes)>;

using storage::answerDeviceNumber;
using storage::isStorageQuery;

// Answers one storage query of disk `number`. A libata, SAS or SCSI disk
// sits behind a Storport miniport as on Windows; a USB bridge answers no
// miniport query (as the USB storage port does not), only its bus type.
bool answerStorageQuery(const DiskFacts& facts, DWORD number, const SizeQuery& size,
                        platform::IoRequest& request, DWORD& error);

// The geometry the old query reports: the logical sector size, 63 sectors
// per track, 255 tracks per cylinder, and as many whole cylinders as fit.
DISK_GEOMETRY geometryOf(const DiskFacts& facts, uint64_t sizeBytes);

} // namespace linuxdrives
