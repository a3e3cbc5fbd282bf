// A drive set read from a folder: one drive per subfolder, in name order.
// A subfolder holds identify.bin (512 bytes, required), smart.bin (512 bytes,
// optional), drive.conf (optional; see DriveConf.cpp) and any other *.bin
// vendor sectors (whole sectors), which are kept in the drive's extra facts
// under their file names.
#include "platform/simulated/DriveConf.h"
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/SimulatedBackend.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace simulated {

namespace fs = std::filesystem;

namespace {

constexpr char kIdentifyFile[] = "identify.bin";
constexpr char kSmartFile[] = "smart.bin";
constexpr char kConfFile[] = "drive.conf";
constexpr char kSectorExtension[] = ".bin";
constexpr uintmax_t kMaxVendorFileBytes = 1024 * 1024;
constexpr uintmax_t kMaxConfBytes = 64 * 1024;
constexpr int kSectors28Word = 60;
constexpr int kSectors48Word = 100;

// Reads a whole file of at most maxBytes; false with a reason.
bool readFile(const fs::path& path, uintmax_t maxBytes, std::string& bytes, std::string& reason) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        reason = "cannot be read";
        return false;
    }
    if (size > maxBytes) {
        reason = std::to_string(size) + " bytes, more than " + std::to_string(maxBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(static_cast<size_t>(size), '\0');
    if (!in || !in.read(&bytes[0], static_cast<std::streamsize>(size))) {
        reason = "cannot be read";
        return false;
    }
    return true;
}

bool readSector(const fs::path& path, Sector& sector, std::string& error) {
    std::string bytes, reason;
    if (!readFile(path, kMaxVendorFileBytes, bytes, reason)) {
        error = reason;
        return false;
    }
    if (bytes.size() != sector.size()) {
        error = std::to_string(bytes.size()) + " bytes, expected 512";
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), sector.begin());
    return true;
}

uint64_t identifySectors(const Sector& id) {
    uint64_t count48 = 0;
    for (int i = 3; i >= 0; --i)
        count48 = (count48 << 16) | identifyWord(id, kSectors48Word + i);
    if (count48 != 0)
        return count48;
    return (uint64_t(identifyWord(id, kSectors28Word + 1)) << 16) |
           identifyWord(id, kSectors28Word);
}

struct LoadedDrive {
    DriveDescription description;
    DriveConfExtras extras;
    std::string name;
};

// One subfolder; errors name the subfolder, the file and the field.
bool loadDrive(const fs::path& dir, int position, LoadedDrive& drive, std::string& error) {
    const std::string where = dir.filename().string() + "/";
    DriveDescription& d = drive.description;
    d.driveNumber = position;
    drive.name = dir.filename().string();

    const fs::path identify = dir / kIdentifyFile;
    std::error_code ec;
    if (!fs::is_regular_file(identify, ec)) {
        error = where + kIdentifyFile + ": missing";
        return false;
    }
    std::string reason;
    if (!readSector(identify, d.identify, reason)) {
        error = where + kIdentifyFile + ": " + reason;
        return false;
    }
    const fs::path smart = dir / kSmartFile;
    if (fs::exists(smart, ec) && !readSector(smart, d.smart, reason)) {
        error = where + kSmartFile + ": " + reason;
        return false;
    }

    const fs::path conf = dir / kConfFile;
    if (fs::exists(conf, ec)) {
        std::string text;
        if (!readFile(conf, kMaxConfBytes, text, reason) ||
            !applyDriveConf(text, d, drive.extras, reason)) {
            error = where + kConfFile + ": " + reason;
            return false;
        }
    }
    if (!drive.extras.capacityGiven) {
        d.capacityBytes = identifySectors(d.identify) * 512;
        if (d.capacityBytes == 0) {
            error = where + kIdentifyFile +
                    ": sector count: zero in words 60-61 and 100-103, and drive.conf gives no "
                    "capacity";
            return false;
        }
    }

    // Vendor sectors, by file name, in name order.
    std::vector<fs::path> sectors;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && e.path().extension() == kSectorExtension &&
            name != kIdentifyFile && name != kSmartFile)
            sectors.push_back(e.path());
    }
    std::sort(sectors.begin(), sectors.end());
    for (const fs::path& p : sectors) {
        const std::string name = p.filename().string();
        std::string bytes;
        if (!readFile(p, kMaxVendorFileBytes, bytes, reason)) {
            error = where + name + ": " + reason;
            return false;
        }
        if (bytes.empty() || bytes.size() % 512 != 0) {
            error = where + name + ": " + std::to_string(bytes.size()) +
                    " bytes, expected a multiple of 512";
            return false;
        }
        d.extra[name] = bytes;
    }
    return true;
}

} // namespace

namespace {

// The folder's drives. Strict: the first bad drive fails the whole folder
// (null, its error in errors). Otherwise a bad drive is left out with its
// error, and the set holds the drives that loaded (null when none did).
std::unique_ptr<SimulatedBackend> loadDrives(const std::string& folder, bool strict,
                                             std::vector<std::string>& errors) {
    errors.clear();
    std::error_code ec;
    const fs::path root(folder);
    if (folder.empty() || !fs::is_directory(root, ec)) {
        errors.push_back(folder + ": not a folder");
        return nullptr;
    }
    std::vector<fs::path> dirs;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec))
            dirs.push_back(e.path());
    if (ec) {
        errors.push_back(folder + ": cannot be read");
        return nullptr;
    }
    if (dirs.empty()) {
        errors.push_back(folder + ": no drive folders in it");
        return nullptr;
    }
    std::sort(dirs.begin(), dirs.end());

    std::vector<LoadedDrive> drives;
    for (size_t i = 0; i < dirs.size(); ++i) {
        LoadedDrive drive;
        std::string error;
        if (!loadDrive(dirs[i], static_cast<int>(i), drive, error)) {
            errors.push_back(error);
            if (strict)
                return nullptr;
            continue;
        }
        drives.push_back(std::move(drive));
    }

    auto backend = std::make_unique<SimulatedBackend>();
    std::set<int> numbers;
    int systemVolume = -1;
    std::string systemVolumeOwner;
    for (LoadedDrive& drive : drives) {
        const int n = drive.description.driveNumber;
        std::string error;
        if (numbers.count(n)) {
            error = drive.name + "/" + kConfFile + ": number: " + std::to_string(n) +
                    " is used by another drive";
        } else if (drive.extras.systemVolume && systemVolume >= 0) {
            error =
                drive.name + "/" + kConfFile + ": system_volume: already on " + systemVolumeOwner;
        }
        if (!error.empty()) {
            errors.push_back(error);
            if (strict)
                return nullptr;
            continue;
        }
        numbers.insert(n);
        if (drive.extras.systemVolume) {
            systemVolume = n;
            systemVolumeOwner = drive.name;
        }
        backend->addDrive(std::move(drive.description));
    }
    if (numbers.empty())
        return nullptr;
    backend->setSystemVolumeDrive(systemVolume);
    return backend;
}

} // namespace

std::unique_ptr<SimulatedBackend> loadFromFolder(const std::string& folder, std::string& error) {
    std::vector<std::string> errors;
    std::unique_ptr<SimulatedBackend> backend = loadDrives(folder, true, errors);
    error = errors.empty() ? std::string() : errors.front();
    return backend;
}

std::unique_ptr<SimulatedBackend> loadGoodDrivesFromFolder(const std::string& folder,
                                                           std::vector<std::string>& errors) {
    return loadDrives(folder, false, errors);
}

} // namespace simulated
