#include "platform/linux/RootDisks.h"

#include "platform/linux/SysfsDisks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace linuxdrives {

namespace fs = std::filesystem;

namespace {

// Stacks deeper than this are taken for a loop in a broken tree.
constexpr int kMaxLayers = 16;
// mountinfo: id, parent, major:minor, root, mount point, options..., "-", type, source.
constexpr size_t kMajorMinorField = 2;
constexpr size_t kMountPointField = 4;
constexpr char kFieldsEnd[] = "-";

struct RootMount {
    std::string majorMinor;
    std::string source;
    bool found = false;
};

// The last mount at "/" is the one in force.
RootMount rootMount(const fs::path& root) {
    RootMount m;
    std::ifstream in(root / "proc" / "self" / "mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        if (f.size() <= kMountPointField || f[kMountPointField] != "/")
            continue;
        auto end = std::find(f.begin() + kMountPointField, f.end(), kFieldsEnd);
        m.majorMinor = f[kMajorMinorField];
        m.source = (end != f.end() && end + 2 < f.end()) ? *(end + 2) : std::string();
        m.found = true;
    }
    return m;
}

fs::path canonicalOrEmpty(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

// The sysfs folder of the block device mounted at "/": by its numbers, or,
// where those name no block device (btrfs reports an anonymous one), by the
// device file the mount names.
fs::path rootBlockDir(const fs::path& root, const RootMount& m) {
    fs::path byNumber = canonicalOrEmpty(root / "sys" / "dev" / "block" / m.majorMinor);
    if (!byNumber.empty())
        return byNumber;
    if (m.source.compare(0, 5, "/dev/") != 0)
        return {};
    fs::path node = canonicalOrEmpty(root / m.source.substr(1));
    if (node.empty())
        return {};
    return canonicalOrEmpty(root / "sys" / "class" / "block" / node.filename());
}

bool isPartition(const fs::path& blockDir) {
    std::error_code ec;
    return fs::exists(blockDir / "partition", ec);
}

void collectDisks(const fs::path& blockDir, int depth, std::set<std::string>& disks) {
    if (depth > kMaxLayers || blockDir.empty())
        return;
    // A partition lies on the disk whose folder holds it.
    const fs::path dir = isPartition(blockDir) ? blockDir.parent_path() : blockDir;
    std::vector<fs::path> lower;
    std::error_code ec;
    for (fs::directory_iterator it(dir / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
        fs::path next = canonicalOrEmpty(it->path());
        if (!next.empty())
            lower.push_back(next);
    }
    if (lower.empty()) {
        disks.insert(dir.filename().string());
        return;
    }
    for (const fs::path& next : lower)
        collectDisks(next, depth + 1, disks);
}

uint32_t partitionNumber(const fs::path& blockDir) {
    std::optional<uint64_t> n = readNumber((blockDir / "partition").string());
    return n && *n <= 0xFFFFFFFFu ? static_cast<uint32_t>(*n) : 0;
}

} // namespace

RootPlacement rootFileSystemPlacement(const std::string& rootFolder) {
    RootPlacement placement;
    const fs::path root(rootFolder);
    const RootMount m = rootMount(root);
    if (!m.found)
        return placement;
    const fs::path blockDir = rootBlockDir(root, m);
    if (blockDir.empty())
        return placement;
    placement.device = blockDir.filename().string();
    if (isPartition(blockDir))
        placement.partition = partitionNumber(blockDir);
    std::set<std::string> disks;
    collectDisks(blockDir, 0, disks);
    placement.disks.assign(disks.begin(), disks.end());
    return placement;
}

} // namespace linuxdrives
