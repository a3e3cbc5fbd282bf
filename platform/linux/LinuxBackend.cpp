// The machine's own drives as a DriveBackend: which path opens which disk.
#include "platform/linux/LinuxBackend.h"

#include "platform/DevicePathNames.h"
#include "platform/linux/DiskDevices.h"
#include "platform/linux/ErrnoMap.h"
#include "platform/linux/NetworkState.h"
#include "platform/linux/RootDisks.h"
#include "platform/linux/SysfsDisks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace linuxdrives {

namespace fs = std::filesystem;
using devicepaths::kDevicePrefix;
using devicepaths::kPhysicalDrivePrefix;
using devicepaths::physicalDriveNumber;
using devicepaths::startsWithNoCase;
using devicepaths::toUtf16;

namespace {

// Disk interfaces: "\\?\sd#sda#{GUID_DEVINTERFACE_DISK}".
constexpr char kInterfacePrefix[] = "\\\\?\\sd#";
const std::string kInterfaceSuffix = std::string("#") + devicepaths::kDiskInterfaceClass;

constexpr char kSystemDriveVariable[] = "SystemDrive";
constexpr char kSystemDrive[] = "C:";

// CAP_SYS_RAWIO in the effective set of /proc/<pid>/status.
constexpr char kEffectiveCapabilities[] = "CapEff:";
// Bit 17 is 0x20000, so a mask of 0000000000020000 grants it and 0000000000010000 does not.
constexpr uint64_t kCapSysRawIo = uint64_t(1) << 17;

constexpr char kNoRawIoMessage[] =
    "No drive can be opened: commands to the drives need root, or the CAP_SYS_RAWIO "
    "capability together with read and write access to /dev/sd*.";
constexpr char kNodeDeniedMessage[] =
    "A drive could not be opened: read and write access to its /dev/sd* node is denied; run "
    "as root, or give the user access to the node (the disk group) and the program "
    "CAP_SYS_RAWIO.";

// The disk name of an interface path, or empty.
std::string interfaceDiskName(const std::string& path) {
    const std::string prefix = kInterfacePrefix;
    const std::string suffix = kInterfaceSuffix;
    // The path must be longer than both ends together: this refuses an empty disk name and keeps
    // the substr arithmetic from wrapping below zero.
    if (path.size() <= prefix.size() + suffix.size() || !startsWithNoCase(path, prefix) ||
        !devicepaths::pathsEqual(path.substr(path.size() - suffix.size()), suffix))
        return {};
    return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

// The inverse of interfaceDiskName(): a path listed by diskInterfaces() must lead open() back to
// the same disk, so the two change together.
std::string interfacePath(const std::string& name) {
    return kInterfacePrefix + name + kInterfaceSuffix;
}

// Looks at the first CapEff line only. A missing file, a missing line or an unreadable number all
// count as not allowed.
bool rawIoAllowed(const fs::path& root) {
    std::ifstream in(root / "proc" / "self" / "status");
    std::string line;
    while (std::getline(in, line)) {
        // sizeof counts the terminating zero, hence the - 1: seven characters are compared and
        // then skipped.
        if (line.compare(0, sizeof(kEffectiveCapabilities) - 1, kEffectiveCapabilities) != 0)
            continue;
        std::istringstream value(line.substr(sizeof(kEffectiveCapabilities) - 1));
        uint64_t caps = 0;
        value >> std::hex >> caps;
        return !value.fail() && (caps & kCapSysRawIo) != 0;
    }
    return false;
}

// Takes the positive errno, so callers negate what open returned. These are the three values that
// ErrnoMap.cpp turns into ERROR_ACCESS_DENIED.
bool accessRefused(int errnoValue) {
    return errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS;
}

} // namespace

// The mutex guards names and deniedNodes; the paths and calls are set in the constructor and then
// only read. refresh() takes the mutex itself and it is not recursive, so nothing that leads to
// refresh(), such as nameOf() or numberOf(), may be called with it held.
struct LinuxBackend::State {
    fs::path root;
    fs::path sys;
    fs::path dev;
    std::shared_ptr<const SystemCalls> calls;
    std::mutex mutex;
    std::vector<std::string> names; // drive number -> disk name; only ever grows
    // The disks whose node refused the last open: the access message holds
    // while one does, and goes once the node opens.
    std::set<std::string> deniedNodes;

    // Disks seen for the first time get the next free numbers, in the
    // kernel's naming order; numbers already given stay. A refused disk
    // that has gone is never opened again: it no longer counts for the
    // access message.
    std::vector<std::string> refresh() {
        // The folder is read before the lock is taken, so other threads do not wait on file
        // access.
        const std::vector<std::string> present = listWholeDisks(sys.string());
        std::lock_guard<std::mutex> lock(mutex);
        // With sda and sdb known as 0 and 1, sda leaving and sdc arriving gives sda, sdb, sdc: sdc
        // becomes 2, and sda gets 0 again if it returns.
        for (const std::string& name : present)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        // erase() hands back the following iterator, so both branches advance and the loop header
        // has no step of its own.
        for (auto it = deniedNodes.begin(); it != deniedNodes.end();)
            it = std::find(present.begin(), present.end(), *it) == present.end()
                     ? deniedNodes.erase(it)
                     : std::next(it);
        // A copy made under the lock, which callers can walk without holding it.
        return names;
    }

    // A name returned here may belong to a disk that has gone, since names never shrinks. Callers
    // find that out from readDiskFacts().
    std::string nameOf(int number) {
        std::vector<std::string> all = refresh();
        return number >= 0 && size_t(number) < all.size() ? all[number] : std::string();
    }

    int numberOf(const std::string& name) {
        std::vector<std::string> all = refresh();
        auto it = std::find(all.begin(), all.end(), name);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

    // The listed drive the root file system lies on (the lowest-numbered one
    // when it spans several), or -1.
    int systemDriveNumber(const RootPlacement& placement) {
        // placement.disks is in text order, where sdaa comes before sdb, so the first entry need
        // not have the lowest number. With sdaa as 26 and sdb as 1 the result is 1. Disks that are
        // not listed give -1 and are passed over.
        int best = -1;
        for (const std::string& disk : placement.disks) {
            const int n = numberOf(disk);
            if (n >= 0 && (best < 0 || n < best))
                best = n;
        }
        return best;
    }

    std::string devicePathOf(const std::string& name) const { return (dev / name).string(); }

    // Returns the descriptor or the negated errno, and records in deniedNodes whether access was
    // refused.
    int openNode(const std::string& name, DWORD access) {
        // MAXIMUM_ALLOWED tries read-write first and falls back to read-only below; a plain
        // GENERIC_WRITE has no fallback.
        const bool wantsWrite = access & (GENERIC_WRITE | MAXIMUM_ALLOWED);
        const int common = O_NONBLOCK | O_CLOEXEC;
        int fd = calls->open(devicePathOf(name), (wantsWrite ? O_RDWR : O_RDONLY) | common);
        // MAXIMUM_ALLOWED takes what it may have.
        if (fd < 0 && (access & MAXIMUM_ALLOWED) && accessRefused(-fd))
            fd = calls->open(devicePathOf(name), O_RDONLY | common);
        // Only the last attempt counts: a read-only fallback that succeeds clears the entry.
        // Failures other than a refusal, such as a missing node, leave the set as it was.
        std::lock_guard<std::mutex> lock(mutex);
        if (fd >= 0)
            deniedNodes.erase(name);
        else if (accessRefused(-fd))
            deniedNodes.insert(name);
        return fd;
    }

    std::shared_ptr<platform::Device> openDrive(int number, DWORD access, DWORD& error) {
        const std::string name = nameOf(number);
        // A number never given out and a disk that has gone both end without facts. This comes
        // before the capability check, so a missing disk reads as not found even to a user without
        // rights.
        std::optional<DiskFacts> facts =
            name.empty() ? std::nullopt : readDiskFacts(sys.string(), name);
        if (!facts) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        // Without the capability every pass-through would be refused: the
        // drive is not opened at all, as Windows refuses a user without rights.
        if (!rawIoAllowed(root)) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        const int fd = openNode(name, access);
        if (fd < 0) {
            // fd holds the negated errno here: -EACCES is turned back to EACCES and gives
            // ERROR_ACCESS_DENIED.
            error = windowsErrorOfOpen(-fd);
            return nullptr;
        }
        // From here on the device owns the descriptor and closes it.
        return makePhysicalDrive(calls, fd, std::move(*facts), static_cast<DWORD>(number));
    }

    // Opens no node under /dev, so it needs neither the capability nor access rights.
    std::shared_ptr<platform::Device> openVolume(DWORD& error) {
        const RootPlacement placement = rootFileSystemPlacement(root.string());
        const int number = systemDriveNumber(placement);
        if (number < 0) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        // On a stacked root the volume is no partition of the disk.
        const bool direct = placement.disks.size() == 1 && placement.partition != 0;
        // A root on sda2 gives the number of sda and partition 2. A root on md0p1 over sda1 and
        // sdb1 also has a partition number, but it counts within md0; the two disks beneath make
        // it 0.
        return makeSystemVolume(static_cast<DWORD>(number), direct ? placement.partition : 0);
    }

    std::shared_ptr<platform::Device> openInterface(const std::string& name, DWORD& error) {
        const int number = numberOf(name);
        std::optional<DiskFacts> facts =
            number < 0 ? std::nullopt : readDiskFacts(sys.string(), name);
        if (!facts) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return makeDiskInterface(std::move(*facts), static_cast<DWORD>(number));
    }
};

LinuxBackend::LinuxBackend(std::string rootFolder, SystemCalls calls)
    : state_(std::make_unique<State>()) {
    // An empty folder means the running system, not the current directory.
    state_->root = fs::path(rootFolder.empty() ? "/" : rootFolder);
    state_->sys = state_->root / "sys";
    state_->dev = state_->root / "dev";
    // Shared with each physical drive opened, so a drive still in use keeps the calls alive after
    // the back end is gone.
    state_->calls = std::make_shared<const SystemCalls>(std::move(calls));
}

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
LinuxBackend::~LinuxBackend() = default;

std::shared_ptr<platform::Device> LinuxBackend::open(const std::string& path, DWORD access,
                                                     DWORD& error) {
    // The three path forms are tried in turn, and a negative number means the path names no
    // physical drive. Once a form matches, its result is final. error is written on failure only.
    const int number = physicalDriveNumber(path);
    if (number >= 0)
        return state_->openDrive(number, access, error);
    if (devicepaths::isVolumePath(path, kSystemDrive))
        return state_->openVolume(error);
    const std::string name = interfaceDiskName(path);
    if (!name.empty())
        return state_->openInterface(name, error);
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

std::vector<platform::DiskInterface> LinuxBackend::diskInterfaces() {
    std::vector<platform::DiskInterface> list;
    for (const std::string& name : state_->refresh()) {
        std::optional<DiskFacts> facts = readDiskFacts(state_->sys.string(), name);
        // refresh() also returns disks that have gone; without facts they are left out of the
        // list.
        if (!facts)
            continue;
        platform::DiskInterface i;
        i.devicePath = toUtf16(interfacePath(name));
        i.friendlyName = toUtf16(friendlyName(*facts));
        i.hasFriendlyName = true;
        list.push_back(std::move(i));
    }
    return list;
}

bool LinuxBackend::internetConnected() {
    return networkConnected(state_->root.string());
}

bool LinuxBackend::environment(const std::string& name, std::string& value) {
    // The system volume is the root file system, named as Windows names it.
    if (!devicepaths::pathsEqual(name, kSystemDriveVariable))
        return false;
    value = kSystemDrive;
    return true;
}

std::vector<std::string> LinuxBackend::driveMap() {
    std::vector<std::string> lines;
    const std::vector<std::string> names = state_->refresh();
    if (names.empty())
        lines.push_back("No SATA or SCSI disk (sd*) is listed under " +
                        (state_->sys / "block").string());
    // The index is the drive number, so a disk that has gone still gets its line and the numbers
    // after it stay right.
    for (size_t n = 0; n < names.size(); ++n) {
        std::string line = kPhysicalDrivePrefix + std::to_string(n) + " = " +
                           state_->devicePathOf(names[n]) + ": ";
        std::optional<DiskFacts> facts = readDiskFacts(state_->sys.string(), names[n]);
        if (facts)
            line += std::string(busName(facts->bus)) + ", " + friendlyName(*facts);
        else
            line += "no longer present";
        lines.push_back(line);
    }
    const RootPlacement placement = rootFileSystemPlacement(state_->root.string());
    const std::string volume = std::string(kDevicePrefix) + kSystemDrive;
    if (placement.device.empty()) {
        lines.push_back(volume + " (the root file system) is on no block device");
    } else {
        // -1 when no disk beneath the root is listed, as with a root on nvme0n1p2: the line then
        // ends in "no listed drive (nvme0n1)".
        const int number = state_->systemDriveNumber(placement);
        std::string line = volume + " (the root file system, " + placement.device + ") lies on ";
        if (number >= 0) {
            line += kPhysicalDrivePrefix + std::to_string(number);
        } else {
            line += "no listed drive (";
            for (size_t i = 0; i < placement.disks.size(); ++i)
                line += (i ? ", " : "") + placement.disks[i];
            line += ")";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string LinuxBackend::accessMessage() {
    // Has to run before the lock below, as it takes the same mutex. It also drops refused disks
    // that have gone, so they no longer raise the message.
    if (state_->refresh().empty())
        return {};
    // Checked before the nodes: without the capability openDrive() stops before it tries a node,
    // so deniedNodes would tell nothing new.
    if (!rawIoAllowed(state_->root))
        return kNoRawIoMessage;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->deniedNodes.empty())
        return kNodeDeniedMessage;
    return {};
}

} // namespace linuxdrives

namespace platform {

std::vector<std::string> linuxDriveMap() {
    // Casting the pointer rather than the reference gives null for another back end instead of an
    // exception.
    auto* machine = dynamic_cast<linuxdrives::LinuxBackend*>(&backend());
    return machine ? machine->driveMap() : std::vector<std::string>();
}

std::string linuxAccessMessage() {
    auto* machine = dynamic_cast<linuxdrives::LinuxBackend*>(&backend());
    return machine ? machine->accessMessage() : std::string();
}

} // namespace platform
