/*
 * Builds interface paths for two families of simulated disks; their differing vendor, product and
 * instance parts keep drive 3 and extra 3 distinct, though both carry 000003.
 */
#include "platform/simulated/DevicePaths.h"

#include <cstdio>

namespace simulated {

std::string driveInterfacePath(int driveNumber) {
    char path[160];
    std::snprintf(path, sizeof(path), "\\\\?\\scsi#disk&ven_kyt&prod_sim#4&1a2b3c&0&%06d#%s",
                  driveNumber, devicepaths::kDiskInterfaceClass);
    return path;
}

std::string extraInterfacePath(int index) {
    char path[160];
    std::snprintf(path, sizeof(path), "\\\\?\\scsi#disk&ven_sim&prod_extra#5&2b3c4d&0&%06d#%s",
                  index, devicepaths::kDiskInterfaceClass);
    return path;
}

} // namespace simulated
