// The simulated drive set as a DriveBackend: which path opens which device.
#include "platform/simulated/SimulatedBackend.h"

#include "platform/simulated/DevicePaths.h"
#include "platform/simulated/RequestRecord.h"
#include "platform/simulated/StorageQueries.h"

#include <atomic>
#include <unordered_map>

namespace simulated {

namespace {

constexpr char kSystemDriveVariable[] = "SystemDrive";
constexpr char kDefaultSystemDrive[] = "C:";
// The system volume is a partition of its disk, not the whole disk.
constexpr DWORD kSystemVolumePartition = 2;

using SharedRecord = std::shared_ptr<RequestRecord>;

// Records a request of a device that is not a drive (volume, extra interface).
bool recorded(const SharedRecord& record, const std::string& path, platform::IoRequest& request,
              bool ok, DWORD error) {
    // With recording off the buffers are not copied; the result passes through unchanged either
    // way, so callers can return this call directly.
    if (!record->recording())
        return ok;
    RecordedRequest r;
    r.path = path;
    r.code = request.code;
    if (request.in && request.inSize > 0)
        r.input.assign(request.in, request.in + request.inSize);
    r.succeeded = ok;
    // Only the bytes reported as returned are kept, not the whole output buffer. Both callers zero
    // that count before answering, so a count left from an earlier request is not used.
    if (ok)
        r.output.assign(request.out, request.out + request.bytesReturned);
    else
        r.error = error;
    record->add(std::move(r));
    return ok;
}

// A physical drive, or the disk interface of one: the same disk either way.
class DriveDevice : public platform::Device {
public:
    // The shared pointer keeps the drive alive for as long as the device is open, even after the
    // backend has retired it.
    DriveDevice(std::shared_ptr<SimulatedDrive> drive, std::string path)
        : drive_(std::move(drive)), path_(std::move(path)) {}
    // There is no call to recorded here: the drive reports its requests through the observer that
    // addDrive sets, into the same record.
    bool control(platform::IoRequest& request, DWORD& error) override {
        return drive_->control(path_, request, error);
    }

private:
    std::shared_ptr<SimulatedDrive> drive_;
    std::string path_;
};

// The system volume: it tells which disk it lies on and nothing else here.
class VolumeDevice : public platform::Device {
public:
    VolumeDevice(int driveNumber, std::string path, SharedRecord record)
        : driveNumber_(driveNumber), path_(std::move(path)), record_(std::move(record)) {}
    bool control(platform::IoRequest& request, DWORD& error) override {
        request.bytesReturned = 0;
        bool ok = false;
        if (request.code == IOCTL_STORAGE_GET_DEVICE_NUMBER)
            ok = answerDeviceNumber(static_cast<DWORD>(driveNumber_), kSystemVolumePartition,
                                    request, error);
        else
            error = ERROR_INVALID_FUNCTION;
        return recorded(record_, path_, request, ok, error);
    }

private:
    int driveNumber_;
    std::string path_;
    SharedRecord record_;
};

// A disk interface with no simulated drive behind it: it answers only its
// device number (or not at all when it has none).
class ExtraInterfaceDevice : public platform::Device {
public:
    ExtraInterfaceDevice(int deviceNumber, std::string path, SharedRecord record)
        : deviceNumber_(deviceNumber), path_(std::move(path)), record_(std::move(record)) {}
    bool control(platform::IoRequest& request, DWORD& error) override {
        request.bytesReturned = 0;
        bool ok = false;
        // A negative number means the interface has none, so every request fails. The test also
        // keeps -1 from becoming 0xFFFFFFFF in the cast. Partition 0 stands for the whole disk.
        if (request.code == IOCTL_STORAGE_GET_DEVICE_NUMBER && deviceNumber_ >= 0)
            ok = answerDeviceNumber(static_cast<DWORD>(deviceNumber_), 0, request, error);
        else
            error = ERROR_INVALID_FUNCTION;
        return recorded(record_, path_, request, ok, error);
    }

private:
    int deviceNumber_;
    std::string path_;
    SharedRecord record_;
};

// hasName is held apart from the text, so an interface can have an empty name or no name at all.
struct ExtraInterface {
    std::string path;
    std::u16string friendlyName;
    int deviceNumber;
    bool hasName;
};

} // namespace

// The mutex guards the maps, the lists and the plain values. The internet flag is atomic and the
// record pointer is never replaced after construction, so both are read without the lock.
struct SimulatedBackend::State {
    mutable std::mutex mutex;
    std::map<int, std::shared_ptr<SimulatedDrive>> drives;
    // Interface paths by pathKey, so that an open costs the same with a
    // thousand drives as with one: the number of the drive whose interface
    // the path names (that drive may have been removed since), and the
    // place of an extra interface in extras.
    std::unordered_map<std::string, int> driveInterfaces;
    // The values are positions in extras, so the two must change together; taking one element out
    // of extras would make later positions wrong.
    std::unordered_map<std::string, size_t> extraInterfaces;
    // Removed drives stay alive: a test may still hold a reference to one.
    std::vector<std::shared_ptr<SimulatedDrive>> removed;
    int systemVolumeDrive = -1;
    std::string systemDrive = kDefaultSystemDrive;
    std::vector<ExtraInterface> extras;
    // Counts every extra interface ever added and is not reset by a clear. After two additions and
    // a clear, the next one gets index 2 for its path but position 0 in extras.
    int extrasMade = 0;
    std::atomic<bool> internet{false};
    SharedRecord record = std::make_shared<RequestRecord>();

    // The caller must hold the mutex. The drive goes into removed before the erase, which destroys
    // the map's pointer and makes the iterator unusable.
    void retire(std::map<int, std::shared_ptr<SimulatedDrive>>::iterator it) {
        it->second->markRemoved();
        removed.push_back(it->second);
        drives.erase(it);
    }
};

SimulatedBackend::SimulatedBackend(Recording recording) : state_(std::make_unique<State>()) {
    setRecording(recording == Recording::On);
}

// Defined here because unique_ptr needs the complete State type to delete it.
SimulatedBackend::~SimulatedBackend() = default;

SimulatedDrive& SimulatedBackend::addDrive(DriveDescription description) {
    // Read before the description is moved into the drive.
    const int n = description.driveNumber;
    auto drive = std::make_shared<SimulatedDrive>(std::move(description));
    SharedRecord record = state_->record;
    // The observer holds the record itself rather than the backend, so a drive kept alive by an
    // open device can still report after the backend is gone.
    drive->setObserver([record](const RecordedRequest& r) { record->add(r); });
    std::lock_guard<std::mutex> lock(state_->mutex);
    drive->setRecording(state_->record->recording());
    // A drive already under this number is replaced: devices opened on it stay with the old drive,
    // while later opens reach the new one.
    auto old = state_->drives.find(n);
    if (old != state_->drives.end())
        state_->retire(old);
    state_->drives[n] = drive;
    state_->driveInterfaces[pathKey(driveInterfacePath(n))] = n;
    // The reference outlives the lock because a drive stays in drives or removed until the backend
    // is destroyed.
    return *drive;
}

// Gives null for an unknown number. A pointer obtained earlier remains usable after removeDrive,
// but then refers to the retired drive.
SimulatedDrive* SimulatedBackend::drive(int driveNumber) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto it = state_->drives.find(driveNumber);
    return it == state_->drives.end() ? nullptr : it->second.get();
}

// An unknown number is ignored. The entry in driveInterfaces stays behind, which is harmless
// because open looks the number up in drives again.
void SimulatedBackend::removeDrive(int driveNumber) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto it = state_->drives.find(driveNumber);
    if (it != state_->drives.end())
        state_->retire(it);
}

// The numbers come out in ascending order, which is the map's own order.
std::vector<int> SimulatedBackend::driveNumbers() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<int> numbers;
    for (const auto& entry : state_->drives)
        numbers.push_back(entry.first);
    return numbers;
}

// The number is not checked against the drives, so the volume can name a disk that does not exist.
// A negative number takes the volume away.
void SimulatedBackend::setSystemVolumeDrive(int driveNumber) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->systemVolumeDrive = driveNumber;
}

// The value serves both open, which matches volume paths against it, and environment, which treats
// an empty one as a variable that is not set.
void SimulatedBackend::setSystemDrive(const std::string& value) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->systemDrive = value;
}

void SimulatedBackend::addDiskInterface(const std::u16string& friendlyName, int deviceNumber,
                                        bool hasName) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const int index = state_->extrasMade++;
    state_->extras.push_back({extraInterfacePath(index), friendlyName, deviceNumber, hasName});
    state_->extraInterfaces[pathKey(state_->extras.back().path)] = state_->extras.size() - 1;
}

// Devices already open carry their own copy of the number and path, so they go on answering after
// the clear.
void SimulatedBackend::clearExtraInterfaces() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->extras.clear();
    state_->extraInterfaces.clear();
}

void SimulatedBackend::setInternetConnected(bool connected) {
    state_->internet = connected;
}

void SimulatedBackend::setRecording(bool on) {
    // Under the drives' lock, so that a drive added meanwhile follows.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->record->setRecording(on);
    for (const auto& entry : state_->drives)
        entry.second->setRecording(on);
    // Retired drives follow the switch too, since a device opened before the removal can still
    // send them requests.
    for (const auto& drive : state_->removed)
        drive->setRecording(on);
}

bool SimulatedBackend::recording() const {
    return state_->record->recording();
}

std::vector<RecordedRequest> SimulatedBackend::requests() const {
    return state_->record->all();
}

size_t SimulatedBackend::requestCount() const {
    return state_->record->count();
}

void SimulatedBackend::clearRequests() {
    state_->record->clear();
}

// This is the path that addDrive registers and diskInterfaces lists, so open finds the drive by
// it.
std::string SimulatedBackend::diskInterfacePath(int driveNumber) {
    return driveInterfacePath(driveNumber);
}

// Tries the physical drive number, the system volume, the drive interfaces and then the extra
// interfaces; the first match wins. The access argument does not affect the result, and error is
// written only when nothing matches.
std::shared_ptr<platform::Device> SimulatedBackend::open(const std::string& path, DWORD access,
                                                         DWORD& error) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const int n = physicalDriveNumber(path);
    if (n >= 0) {
        auto it = state_->drives.find(n);
        // A drive without a physical path falls through to the later lookups, so that name fails
        // as not found while its disk interface may still open.
        if (it != state_->drives.end() && it->second->description().hasPhysicalDrivePath)
            return std::make_shared<DriveDevice>(it->second, path);
    }
    if (state_->systemVolumeDrive >= 0 && isVolumePath(path, state_->systemDrive))
        return std::make_shared<VolumeDevice>(state_->systemVolumeDrive, path, state_->record);
    const std::string key = pathKey(path);
    auto named = state_->driveInterfaces.find(key);
    if (named != state_->driveInterfaces.end()) {
        // The interface map gives only a number, so the drive is looked up afresh: a removed one
        // is not found, and a replacement under the same number is.
        auto it = state_->drives.find(named->second);
        if (it != state_->drives.end() && it->second->description().hasDiskInterface)
            return std::make_shared<DriveDevice>(it->second, path);
    }
    auto extra = state_->extraInterfaces.find(key);
    if (extra != state_->extraInterfaces.end())
        return std::make_shared<ExtraInterfaceDevice>(state_->extras[extra->second].deviceNumber,
                                                      path, state_->record);
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

// Drives come first in number order, then the extra interfaces in the order they were added.
std::vector<platform::DiskInterface> SimulatedBackend::diskInterfaces() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<platform::DiskInterface> list;
    for (const auto& entry : state_->drives) {
        const DriveDescription& d = entry.second->description();
        if (!d.hasDiskInterface)
            continue;
        platform::DiskInterface i;
        i.devicePath = toUtf16(driveInterfacePath(entry.first));
        i.friendlyName = d.friendlyName;
        // For a drive an empty name counts as having none, whereas an extra interface states this
        // through hasName.
        i.hasFriendlyName = !d.friendlyName.empty();
        list.push_back(std::move(i));
    }
    for (const ExtraInterface& extra : state_->extras) {
        platform::DiskInterface i;
        i.devicePath = toUtf16(extra.path);
        i.friendlyName = extra.hasName ? extra.friendlyName : std::u16string();
        i.hasFriendlyName = extra.hasName;
        list.push_back(std::move(i));
    }
    return list;
}

bool SimulatedBackend::internetConnected() {
    return state_->internet;
}

// SystemDrive is the only variable known here; for any other name value is left untouched.
bool SimulatedBackend::environment(const std::string& name, std::string& value) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Windows looks environment names up without regard to case.
    if (!pathsEqual(name, kSystemDriveVariable) || state_->systemDrive.empty())
        return false;
    value = state_->systemDrive;
    return true;
}

} // namespace simulated
