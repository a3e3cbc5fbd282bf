// Where the root file system lies: the whole disks beneath it, followed from
// its block device through partitions, device-mapper (LVM, dm-crypt) and md
// down to the disks that hold no further layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linuxdrives {

struct RootPlacement {
    std::string device;             // the block device mounted at "/" ("sda2", "dm-0")
    std::vector<std::string> disks; // whole disks beneath it, in name order
    uint32_t partition = 0;         // its partition number when it is one, else 0
};

// Reads <root>/proc/self/mountinfo and <root>/sys. No disks when the root
// file system is not on a block device (a container's overlay, tmpfs).
RootPlacement rootFileSystemPlacement(const std::string& root);

} // namespace linuxdrives
