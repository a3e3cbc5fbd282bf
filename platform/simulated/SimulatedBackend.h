// The simulated drive set: a DriveBackend made of simulated drives. It is
// product code (the demo runs on it, a user can replay a captured drive with
// it) and every drive test runs on it.
//
// A simulated drive emulates a drive on the wire: it decodes the ATA task file
// of an ATA pass-through frame or the SAT ATA PASS-THROUGH(16) block of a SCSI
// frame and answers from its own state. Requests are recorded while a test
// asks for it (Recording): the demo and folder drives keep none.
#pragma once

#include "platform/DriveBackend.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simulated {

using Sector = std::array<uint8_t, 512>;

// One DeviceIoControl request as the drive saw it.
struct RecordedRequest {
    std::string path;            // the device path the handle was opened with
    DWORD code = 0;              // control code
    std::vector<uint8_t> input;  // the input buffer as sent
    std::vector<uint8_t> output; // the output buffer as returned (empty on failure)
    // For IOCTL_ATA_PASS_THROUGH_DIRECT: the data buffer the frame points to,
    // as sent (data-out) or as filled (data-in).
    std::vector<uint8_t> directData;
    bool succeeded = false;
    DWORD error = 0; // Windows error code when the request failed
};

// Which requests a fault applies to. Unset fields match anything.
struct FaultMatch {
    DWORD ioctl = 0;     // 0: any control code
    int ataCommand = -1; // the ATA command register, in either transport
    int ataFeature = -1; // the ATA features register
    int scsiOpcode = -1; // the SCSI operation code (85h for SAT pass-through)
};

struct Fault {
    enum Kind {
        FailRequest,   // DeviceIoControl fails with windowsError
        ErrorRegister, // the command completes with errorRegister in Error (Status ERR set);
                       // on a SCSI frame: CHECK CONDITION with ATA-return sense data
        Garbage,       // the data-in sector is filled with a fixed non-zero pattern
        Timeout,       // the command runs past the frame's time-out: fails with ERROR_SEM_TIMEOUT
        ShortTransfer, // a data-in ATA command (either transport) completes having moved
                       // only transferBytes bytes
    };
    Kind kind = FailRequest;
    DWORD windowsError = ERROR_IO_DEVICE;
    uint8_t errorRegister = 0x04; // ABRT
    uint32_t transferBytes = 0;   // ShortTransfer: the bytes that move
    int remaining = -1;           // how many matching requests it hits; -1 = all
};

// The storage answers and identity of one simulated drive.
struct DriveDescription {
    int driveNumber = 0; // PHYSICALDRIVEn and STORAGE_DEVICE_NUMBER.DeviceNumber
    Sector identify{};   // IDENTIFY DEVICE data as the drive returns it
    Sector smart{};      // SMART READ DATA sector
    uint64_t capacityBytes = 0;
    bool geometryExSupported = true; // IOCTL_DISK_GET_DRIVE_GEOMETRY_EX answers
    bool geometrySupported = true;   // IOCTL_DISK_GET_DRIVE_GEOMETRY answers
    DISK_GEOMETRY geometry{};        // derived from capacityBytes when left zero

    // IOCTL_STORAGE_QUERY_PROPERTY answers. A negative value: that query fails.
    int portDriver = StoragePortCodeSetStorport; // StorageMiniportProperty
    int busType = BusTypeSata;                   // StorageAdapterProperty
    bool deviceNumberSupported = true;

    // Friendly name of the drive's disk interface (SPDRP_FRIENDLYNAME).
    std::u16string friendlyName = u"SIMULATED SATA Device";
    bool hasDiskInterface = true;
    // false: "\\.\PHYSICALDRIVEn" does not open the drive; only its disk
    // interface shows it, as for a disk past the drive numbers the scan opens.
    bool hasPhysicalDrivePath = true;

    // false: the port accepts only SCSI pass-through, as a SCSI/SAS miniport does;
    // an ATA pass-through request fails with ERROR_INVALID_FUNCTION.
    bool acceptsAtaPassThrough = true;
    bool acceptsScsiPassThrough = true;
    // The largest data transfer of one pass-through request, as the adapter
    // descriptor reports it; a longer one is refused with ERROR_INVALID_PARAMETER.
    uint32_t maxTransferBytes = 2 * 1024 * 1024;

    // Optional key=value facts a later command reads (vendor data, BIOS, ...).
    std::map<std::string, std::string> extra;
};

class SimulatedDrive {
public:
    explicit SimulatedDrive(DriveDescription description);
    ~SimulatedDrive();

    const DriveDescription& description() const;
    int driveNumber() const;

    // Whether this drive records its requests: off unless asked for (its
    // back end asks for all of its drives). Off drops what was recorded.
    void setRecording(bool on);
    bool recording() const;
    // The record of every request since recording began, in order. Asking
    // a drive that does not record stops the process: an empty record would
    // pass for "nothing was sent".
    std::vector<RecordedRequest> requests() const;
    // How many requests the record holds (0 while not recording).
    size_t requestCount() const;
    void clearRequests();

    // Faults on demand, tried in the order they were added.
    void addFault(const FaultMatch& match, const Fault& fault);
    void clearFaults();

    // Answers one request (called by the back end's open device).
    bool control(const std::string& path, platform::IoRequest& request, DWORD& error);

    // Changes the IDENTIFY data (for example to change the drive's identity).
    void setIdentify(const Sector& identify);

    // Makes a command take durationMs (through the platform clock); feature
    // -1: every feature of that command. A command longer than the frame's
    // time-out fails with ERROR_SEM_TIMEOUT.
    void setCommandDuration(uint8_t command, int feature, uint32_t durationMs);

    // The SCT status reports busy for the next `polls` status reads, and again
    // for that many after every vendor action the drive accepts.
    void setSctBusyPolls(int polls);
    // Whether the vendor functions are unlocked (a diagnostic unlock since
    // the last reset).
    bool vendorUnlocked() const;
    // The drive's user data: a few sectors that hold a pattern until a
    // security erase leaves zeros there.
    std::vector<uint8_t> userData() const;

    // Whether the drive was removed from its back end (its handles then fail
    // with ERROR_DEVICE_NOT_CONNECTED).
    bool removed() const;

    // Marks the drive removed (called by its back end).
    void markRemoved();
    // Called with every request after it is recorded, while recording (the
    // back end keeps a record of all its devices this way).
    void setObserver(std::function<void(const RecordedRequest&)> observer);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a back end records the requests its devices answer: for tests
// that read the frames. The product's drive sets record nothing.
enum class Recording { Off, On };

class SimulatedBackend : public platform::DriveBackend {
public:
    explicit SimulatedBackend(Recording recording = Recording::Off);
    ~SimulatedBackend() override;

    // Adds a drive; its driveNumber chooses its path "\\.\PHYSICALDRIVEn"
    // (unless it has none) and its disk interface's path.
    SimulatedDrive& addDrive(DriveDescription description);
    SimulatedDrive* drive(int driveNumber);
    void removeDrive(int driveNumber);
    std::vector<int> driveNumbers() const;

    // The volume named by SystemDrive ("C:" by default) lies on this drive;
    // -1: no system volume can be opened.
    void setSystemVolumeDrive(int driveNumber);
    // SystemDrive as this back end reports it; empty: the variable is missing.
    void setSystemDrive(const std::string& value);

    // A disk interface with no drive behind its number other than the given
    // one, for tests of the interface listing (device number -1: its number
    // query fails; an empty name with hasName false: no friendly name).
    void addDiskInterface(const std::u16string& friendlyName, int deviceNumber,
                          bool hasName = true);
    void clearExtraInterfaces();

    void setInternetConnected(bool connected);

    // Recording for this back end and every drive it has or gets. Off drops
    // what was recorded.
    void setRecording(bool on);
    bool recording() const;
    // Every request to any device of this back end (drives, the system
    // volume, disk interfaces) since recording began, in order; each drive
    // also keeps its own. Asking a back end that does not record stops the
    // process, as for a drive.
    std::vector<RecordedRequest> requests() const;
    // How many requests the record holds (0 while not recording).
    size_t requestCount() const;
    void clearRequests();

    // The device path of a drive's disk interface.
    static std::string diskInterfacePath(int driveNumber);

    // DriveBackend
    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override;
    std::vector<platform::DiskInterface> diskInterfaces() override;
    bool internetConnected() override;
    bool environment(const std::string& name, std::string& value) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Builds IDENTIFY data field by field (ATA strings are byte-swapped per word).
class IdentifyBuilder {
public:
    IdentifyBuilder();
    IdentifyBuilder& model(const std::string& text);    // words 27-46
    IdentifyBuilder& serial(const std::string& text);   // words 10-19
    IdentifyBuilder& firmware(const std::string& text); // words 23-26
    IdentifyBuilder& worldWideName(uint64_t wwn);       // words 108-111, word 87 bit 8
    IdentifyBuilder& sectors(uint64_t count);           // words 60-61 and 100-103
    IdentifyBuilder& word(int index, uint16_t value);
    // Any ATA string field: words [firstWord, firstWord + words), padded with blanks.
    IdentifyBuilder& text(int firstWord, int words, const std::string& value);
    // The data; word 255 gets the integrity signature and checksum unless it
    // was set with word().
    Sector build() const;

private:
    Sector data_{};
    bool integritySet_ = false;
};

// The built-in demo set: a few of the maker's drives of each platform, one
// with a BIOS, one foreign drive and one boot drive.
std::unique_ptr<SimulatedBackend> makeDemoSet();

// One simulated drive per subfolder of folder; on a bad description returns
// null with an error naming the file and the field.
std::unique_ptr<SimulatedBackend> loadFromFolder(const std::string& folder, std::string& error);
// The same, but a bad drive is left out: errors gets one line per drive left
// out (or the folder's own error); null only when no drive loaded.
std::unique_ptr<SimulatedBackend> loadGoodDrivesFromFolder(const std::string& folder,
                                                           std::vector<std::string>& errors);

} // namespace simulated
