// The whole SATA and SCSI disks the kernel lists under /sys/block, and what
// sysfs tells of each: how it is attached, its vendor and model, its sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxdrives {

// How a disk is attached, from the devices above it in sysfs.
enum class DiskBus {
    Libata,     // a SATA port of libata (an ataN device above the disk)
    LibataPata, // a PATA port of libata: its link reports no SATA speed
    Sas,        // a SAS transport (end devices, ports, expanders)
    Scsi,       // any other SCSI host
    Usb,        // a USB bridge
};

struct DiskFacts {
    std::string name; // "sda"
    DiskBus bus = DiskBus::Scsi;
    std::string vendor; // trimmed
    std::string model;  // trimmed; a libata disk's IDENTIFY model where sysfs offers it
    uint32_t logicalBlockBytes = 512;
    uint32_t maxTransferBytes = 0;
    bool removable = false;
};

// The largest transfer when sysfs does not say.
constexpr uint32_t kDefaultMaxTransferBytes = 128 * 1024;

// The sd* entries of <sysRoot>/block: whole disks (partitions are not listed
// there), in the kernel's naming order: shorter names first, so that sdz
// comes before sdaa.
std::vector<std::string> listWholeDisks(const std::string& sysRoot);
bool diskPresent(const std::string& sysRoot, const std::string& name);
// What sysfs tells of one disk; nullopt when it is not there.
std::optional<DiskFacts> readDiskFacts(const std::string& sysRoot, const std::string& name);

// The name Windows gives the disk in its device list: "<model> ATA Device"
// behind a SATA port, "<vendor> <model> USB Device" behind a USB bridge,
// "<vendor> <model> SCSI Disk Device" otherwise.
std::string friendlyName(const DiskFacts& facts);
// "SATA", "ATA", "SAS", "SCSI" or "USB".
const char* busName(DiskBus bus);

// One sysfs attribute without its line end; nullopt when unreadable.
std::optional<std::string> readAttribute(const std::string& path);
// An attribute holding a decimal number; nullopt when it holds anything else.
std::optional<uint64_t> readNumber(const std::string& path);
std::string trimmed(const std::string& text);

} // namespace linuxdrives
