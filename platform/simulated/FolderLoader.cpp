// A drive set read from a folder: one drive per subfolder, in name order,
// and beside them a file "online" when the machine the folder describes has
// an internet connection (without it, it has none). A subfolder holds
// identify.bin (512 bytes, required), smart.bin (512 bytes, optional),
// drive.conf (optional; see DriveConf.cpp) and any other *.bin vendor
// sectors (whole sectors), which are kept in the drive's extra facts under
// their file names. Each of these is a regular file or a link to one;
// anything else by those names is an error, as is a vendor fact the drive
// could not use.
#include "platform/simulated/DriveConf.h"
#include "platform/simulated/FolderFiles.h"
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/SctFacts.h"
#include "platform/simulated/SimulatedBackend.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace simulated {

namespace fs = std::filesystem;

namespace {

constexpr char kIdentifyFile[] = "identify.bin";
constexpr char kSmartFile[] = "smart.bin";
constexpr char kConfFile[] = "drive.conf";
// Beside the drive folders; what it holds is not looked at.
constexpr char kOnlineFile[] = "online";
constexpr char kSectorExtension[] = ".bin";
constexpr uintmax_t kMaxVendorFileBytes = 1024 * 1024;
constexpr uintmax_t kMaxConfBytes = 64 * 1024;
constexpr int kSectors28Word = 60;
constexpr int kSectors48Word = 100;

// A sector file: Absent when nothing is there, Refused with a reason when
// what is there is not one whole sector.
FolderFile readSector(const fs::path& path, Sector& sector, std::string& reason) {
    std::string bytes;
    const FolderFile state = readFolderFile(path.string(), kMaxVendorFileBytes, bytes, reason);
    if (state != FolderFile::Read)
        return state;
    if (bytes.size() != sector.size()) {
        reason = std::to_string(bytes.size()) + " bytes, expected 512";
        return FolderFile::Refused;
    }
    std::copy(bytes.begin(), bytes.end(), sector.begin());
    return FolderFile::Read;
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

// The vendor facts, checked by the reader the drive itself uses: a fact the
// drive cannot use fails the description here rather than leaving a drive
// that is silently not listed. The error names the vendor sector file or the
// drive.conf key the fact came from.
bool checkVendorFacts(const DriveDescription& d, const std::set<std::string>& sectorFiles,
                      const std::string& where, std::string& error) {
    SctFacts facts;
    std::string key, reason;
    if (readSctFacts(d, facts, key, reason))
        return true;
    error = sectorFiles.count(key) ? where + key + ": " + reason
                                   : where + kConfFile + ": " + kExtraPrefix + key + ": " + reason;
    return false;
}

// One subfolder; errors name the subfolder, the file and the field.
bool loadDrive(const fs::path& dir, int position, LoadedDrive& drive, std::string& error) {
    const std::string where = dir.filename().string() + "/";
    DriveDescription& d = drive.description;
    d.driveNumber = position;
    drive.name = dir.filename().string();

    std::string reason;
    switch (readSector(dir / kIdentifyFile, d.identify, reason)) {
    case FolderFile::Read:
        break;
    case FolderFile::Absent:
        error = where + kIdentifyFile + ": missing";
        return false;
    case FolderFile::Refused:
        error = where + kIdentifyFile + ": " + reason;
        return false;
    }
    if (readSector(dir / kSmartFile, d.smart, reason) == FolderFile::Refused) {
        error = where + kSmartFile + ": " + reason;
        return false;
    }

    std::string text;
    switch (readFolderFile((dir / kConfFile).string(), kMaxConfBytes, text, reason)) {
    case FolderFile::Read:
        if (!applyDriveConf(text, d, drive.extras, reason)) {
            error = where + kConfFile + ": " + reason;
            return false;
        }
        break;
    case FolderFile::Absent:
        break;
    case FolderFile::Refused:
        error = where + kConfFile + ": " + reason;
        return false;
    }
    if (!drive.extras.numberGiven && d.hasPhysicalDrivePath && position > kLastScannedDriveNumber) {
        error = where + kConfFile + ": number: none given, and as drive " +
                std::to_string(position + 1) + " of the folder the drive would be PHYSICALDRIVE" +
                std::to_string(position) + ", past the drives the scan opens (0-14)";
        return false;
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

    // Vendor sectors, by file name, in name order. Every *.bin name counts:
    // one that is not a usable file is an error, not a sector left out.
    std::vector<fs::path> sectors;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == kSectorExtension && name != kIdentifyFile && name != kSmartFile)
            sectors.push_back(e.path());
    }
    std::sort(sectors.begin(), sectors.end());
    std::set<std::string> sectorFiles;
    for (const fs::path& p : sectors) {
        const std::string name = p.filename().string();
        std::string bytes;
        const FolderFile state = readFolderFile(p.string(), kMaxVendorFileBytes, bytes, reason);
        if (state == FolderFile::Absent)
            continue; // gone since the listing
        if (state == FolderFile::Refused) {
            error = where + name + ": " + reason;
            return false;
        }
        if (bytes.empty() || bytes.size() % 512 != 0) {
            error = where + name + ": " + std::to_string(bytes.size()) +
                    " bytes, expected a multiple of 512";
            return false;
        }
        d.extra[name] = bytes;
        sectorFiles.insert(name);
    }
    return checkVendorFacts(d, sectorFiles, where, error);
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

    std::string ignored, reason;
    const FolderFile online =
        readFolderFile((root / kOnlineFile).string(), kMaxConfBytes, ignored, reason);
    if (online == FolderFile::Refused) {
        errors.push_back(std::string(kOnlineFile) + ": " + reason);
        if (strict)
            return nullptr;
    }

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
    backend->setInternetConnected(online == FolderFile::Read);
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
