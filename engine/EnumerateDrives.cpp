// The drive scan: physical drives 0 to 14 in order, each opened, read and
// tested; every drive of the maker on a supported platform with a size gets
// a record. The new table is built aside and published in one step, so the
// GUI thread's copies see either the old table or the new one, never a mix.
// Every path through one drive number closes the drive again.
#include "engine/DriveRecordFields.h"
#include "engine/QCDevice.h"
#include "platform/linux/LinuxBackend.h"
#include "settings/Settings.h"

#include <QByteArray>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDriveNumbers = 15; // PHYSICALDRIVE0 to PHYSICALDRIVE14
constexpr int kSectorBytes = 512;
constexpr int kIdentifyWords = 256;

// The matching model: the model number's first 24 characters, IDENTIFY
// bytes 54-77 with the bytes of each word swapped, NUL bytes kept.
constexpr int kModelByte = 54;
constexpr int kMatchingModelChars = 24;
// The second character of the firmware revision (words 23-26, swapped).
constexpr int kFirmwareSecondCharByte = 46;
constexpr char kHxMark = 'E';

// Families that make a drive an Hx-platform drive when the vendor-data
// probe fails, in the order they are tested.
constexpr const char* kHxFamilies[] = {"TAVO", "FELDRIX", "TORMEL", "ZENTRIA", "PELDON"};

// Families with an updatable BIOS, and where each reports its version.
enum class BiosSource { Inquiry, VestralinId };
struct BiosFamily {
    const char* name;
    BiosSource source;
};
constexpr BiosFamily kBiosFamilies[] = {
    {"MERIN", BiosSource::Inquiry},          {"DUVEK3", BiosSource::Inquiry},
    {"VESTRALIN3", BiosSource::VestralinId}, {"Q-FRAME R4", BiosSource::VestralinId},
    {"CACHE-KQMX", BiosSource::VestralinId},
};
// INQUIRY data: the version's three characters.
constexpr int kInquiryVersionBytes[] = {45, 46, 47};
// The BIOS identity sector: version characters at 4-6, the BIOS ID at 8-11
// (byte 7 is skipped); FFh at byte 4 means no BIOS version.
constexpr int kBiosIdVersionBytes[] = {4, 5, 6};
constexpr int kBiosIdBytes[] = {8, 9, 10, 11};
constexpr uint8_t kNoBiosVersion = 0xFF;
// The characters a BIOS version is written in: printable ASCII.
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

constexpr int kNoSystemDisk = 100;

constexpr char kStars[] = "***************************************\r\n";

QString drivePath(int n) {
    return QStringLiteral("\\\\.\\PHYSICALDRIVE") + QString::number(n);
}

// Upper case in ASCII only: the families are ASCII, and every other byte
// must stay the byte it was.
QByteArray matchingModel(const uint8_t* identify) {
    QByteArray model(kMatchingModelChars, '\0');
    for (int i = 0; i < kMatchingModelChars; ++i)
        model[i] = static_cast<char>(identify[kModelByte + (i ^ 1)]);
    return model;
}

bool containsIgnoringCase(const QByteArray& text, const char* part) {
    QByteArray upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper.contains(QByteArray(part).toUpper());
}

QString latin1Chars(const uint8_t* bytes, const int* positions, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(static_cast<char16_t>(bytes[positions[i]]));
    return text;
}

QString joinedByPoints(const uint8_t* bytes, const int* positions, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char('.');
        text += QChar(static_cast<char16_t>(bytes[positions[i]]));
    }
    return text;
}

bool allPrintable(const uint8_t* bytes, const int* positions, int count) {
    for (int i = 0; i < count; ++i)
        if (bytes[positions[i]] < kFirstPrintable || bytes[positions[i]] > kLastPrintable)
            return false;
    return true;
}

struct BiosFindings {
    bool hasBios = false;
    QString version;
};

BiosFindings readBios(QCDevice& engine, const QByteArray& model) {
    BiosFindings bios;
    bool fromInquiry = false;
    for (const BiosFamily& family : kBiosFamilies) {
        if (!containsIgnoringCase(model, family.name))
            continue;
        bios.hasBios = true;
        fromInquiry = fromInquiry || family.source == BiosSource::Inquiry;
    }
    if (!bios.hasBios)
        return bios;
    std::array<uint8_t, kSectorBytes> sector{};
    if (fromInquiry) {
        // A short INQUIRY leaves the version bytes zero: no version either.
        if (engine.commands.GetIdentifyData(engine.driveHandle, sector.data()) &&
            allPrintable(sector.data(), kInquiryVersionBytes, 3))
            bios.version = joinedByPoints(sector.data(), kInquiryVersionBytes, 3);
    } else if (engine.commands.GetVestralinBIOSId(engine.driveHandle, sector.data()) &&
               sector[kBiosIdVersionBytes[0]] != kNoBiosVersion &&
               // A NUL, control or high byte is no version a BIOS wrote: the
               // sector reads as holding none, rather than showing boxes.
               allPrintable(sector.data(), kBiosIdVersionBytes, 3) &&
               allPrintable(sector.data(), kBiosIdBytes, 4)) {
        bios.version = joinedByPoints(sector.data(), kBiosIdVersionBytes, 3) + QLatin1Char('.') +
                       latin1Chars(sector.data(), kBiosIdBytes, 4);
    }
    return bios;
}

// One "label : value" line of the scan's log, written as three pieces.
void writeField(DeviceLog& log, const char* label, const QString& value) {
    log.Write(label);
    log.Write(value);
    log.Write("\r\n");
}

void writeDriveBlock(QCDevice& engine, const QString& path, const QByteArray& model,
                     const char (&configId)[8], const uint8_t* identify) {
    DeviceLog& log = engine.log;
    log.Write(kStars);
    log.Write(path);
    log.Write("\r\n");
    writeField(log, "ModelName        : ", QString::fromLatin1(model));
    writeField(log, "ConfigId         : ", drivefields::ConfigIdText(configId));
    log.Write("Firmware Version : ");
    log.Write(drivefields::FirmwareText(identify));
    log.Write(QStringLiteral("\r\n") + kStars);
}

// One drive number, with the drive open; true when it was listed into record.
bool scanOpenDrive(QCDevice& engine, int n, const QString& path, DriveRecord& record) {
    DeviceLog& log = engine.log;
    DriveCommands& commands = engine.commands;

    uint8_t identify[kSectorBytes];
    if (engine.ReadIdentify(identify) != 0) {
        log.Write(QStringLiteral("Failed to get Identify Data for Drive") + QString::number(n) +
                  QStringLiteral("\r\n"));
        return false;
    }
    if (drivefields::OuiText(identify) != QLatin1String(settings::kMakerOui)) {
        log.Write("Failed Not KYT Drive\r\n");
        return false;
    }
    const QByteArray model = matchingModel(identify);

    char configId[8];
    uint32_t vendorWordA = 0, vendorWordB = 0;
    char dieSizeText[40];
    int generation = 0;
    int platform = PlatformUnknown;
    if (engine.GetIsSorvik(configId, vendorWordA, vendorWordB, dieSizeText, generation)) {
        platform = PlatformSorvik;
    } else {
        std::memset(configId, 0, sizeof configId);
        std::array<uint8_t, kSectorBytes> revision{};
        commands.GetZentriaRevision(engine.driveHandle, revision.data());
        if (revision[0] == kHxMark) {
            std::memcpy(configId, revision.data(), sizeof configId);
            platform = PlatformHx;
        } else {
            for (const char* family : kHxFamilies)
                if (containsIgnoringCase(model, family)) {
                    platform = PlatformHx;
                    break;
                }
            if (platform == PlatformUnknown && identify[kFirmwareSecondCharByte] == kHxMark)
                platform = PlatformHx;
        }
        if (platform == PlatformUnknown) {
            log.Write(QStringLiteral("Failed Unsupport Drive ") + path + QStringLiteral("\r\n"));
            return false;
        }
    }

    const BiosFindings bios = readBios(engine, model);

    if (log.enabled == 1) {
        writeDriveBlock(engine, path, model, configId, identify);
        uint16_t words[kIdentifyWords];
        for (int i = 0; i < kIdentifyWords; ++i)
            words[i] = static_cast<uint16_t>(identify[2 * i] | identify[2 * i + 1] << 8);
        engine.LogIdentifyReport(words);
    }

    if (engine.driveHandle == INVALID_HANDLE_VALUE)
        return false;
    bool unformatted = false;
    if (commands.IsUnformatted(engine.driveHandle, &unformatted)) {
        log.Write("Failed Drive unformatted\r\n");
        return false;
    }
    uint64_t diskSize = 0;
    if (commands.GetCapacity(engine.driveHandle, &diskSize)) {
        log.Write("Failed Get Capacity\r\n");
        return false;
    }

    record = DriveRecord();
    record.path = path;
    record.driveNumber = n;
    record.controllerGeneration = generation;
    record.displayName = QStringLiteral("Drive%1").arg(n);

    int system = kNoSystemDisk;
    const bool boot = commands.DeterminePrimaryDrive(n, &system);
    writeField(log, "Primary Drive         : ", QString::number(system));
    writeField(log, "Current Drive         : ", QString::number(n));

    int transport = commands.GetTransport(engine.driveHandle);
    if (transport != TransportScsi && transport != TransportAta) {
        log.Write("Warning: unknown bus type\r\n");
        transport = TransportUnknown;
    }

    QCDevice::FillDriveRecord(record, unformatted ? 1u : 0u, diskSize, identify, configId,
                              vendorWordA, vendorWordB, dieSizeText, platform, transport, boot,
                              generation, bios.hasBios, bios.version);
    return true;
}

// On the machine's own drives: which disk is which drive number.
void writeDriveMap(DeviceLog& log) {
    for (const std::string& line : platform::linuxDriveMap())
        log.Write(QString::fromStdString(line) + QStringLiteral("\r\n"));
}

// On the machine's own drives, after the opens: why drives cannot be opened,
// when that is so. A refused node is known only once an open has met it, so
// the scan that met it says it.
void writeAccessMessage(DeviceLog& log) {
    const std::string access = platform::linuxAccessMessage();
    if (!access.empty())
        log.Write(QString::fromStdString(access) + QStringLiteral("\r\n"));
}

} // namespace

void QCDevice::EnumerateDrives() {
    // The count starts again at 0: the records are built aside and replace
    // the table when the scan ends.
    std::vector<DriveRecord> records;
    records.reserve(kDriveNumbers);

    log.Write("Enumeration: Started\r\n");
    commands.log = &log;
    SendStatus(StatusScanningDrives);
    writeDriveMap(log);

    for (int n = 0; n < kDriveNumbers; ++n) {
        const QString path = drivePath(n);
        if (OpenDrive(path) != 0)
            continue;
        DriveRecord record;
        if (scanOpenDrive(*this, n, path, record))
            records.push_back(std::move(record));
        CloseDrive();
    }

    writeAccessMessage(log);
    PublishDriveTable(records.data(), static_cast<int>(records.size()));
    log.Write("Enumeration: Complete\r\n");
    SendStatus(StatusClear);
    SendStatus(StatusScanComplete);
}
