// The devices the back end opens: a physical drive (an open sd* node), the
// disk interface of one (sysfs only, no node opened) and the system volume.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/SysfsDisks.h"

#include <memory>

namespace linuxdrives {

// Owns the descriptor and closes it with the last handle.
std::shared_ptr<platform::Device> makePhysicalDrive(std::shared_ptr<const SystemCalls> calls,
                                                    int fd, DiskFacts facts, DWORD number);
// Answers the storage queries that need no node (device number, properties).
std::shared_ptr<platform::Device> makeDiskInterface(DiskFacts facts, DWORD number);
// Answers IOCTL_STORAGE_GET_DEVICE_NUMBER only: the disk it lies on.
std::shared_ptr<platform::Device> makeSystemVolume(DWORD number, DWORD partition);

} // namespace linuxdrives
