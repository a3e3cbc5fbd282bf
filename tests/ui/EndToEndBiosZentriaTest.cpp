// The real main window on simulated drives through the two updates that
// fetch their image from the server: a BIOS update from the Tools page's
// BIOS button and a Zentria-platform firmware update from its update button.
// The images come from a local HTTP server; the checks are the status line,
// the boxes, the frames on the wire and what the drive reports afterwards.
// The form headers are generated for this program from ui/forms.
#include "ui_QCTools.h"

#include "ActionHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/BiosDrive.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TestBytes.h"

#include <QTest>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using namespace uitest;
using MB = QMessageBox;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr char kMessageTitle[] = "KYT Technology Ruvadur";

// SAT ATA PASS-THROUGH(16) inside a SCSI pass-through frame: the registers
// at their CDB bytes, the data behind the frame's header.
constexpr uint8_t kSatPassThrough16 = 0x85;
constexpr size_t kScsiFrameHeader = 44;
constexpr int kCdbFeatures = 4, kCdbCount = 6, kCdbLbaMid = 10, kCdbDevice = 13, kCdbCommand = 14;
// Task file register positions of an ATA pass-through frame.
constexpr int kTfFeatures = 0, kTfCount = 1, kTfLbaLow = 2, kTfLbaHigh = 4, kTfCommand = 6;

constexpr uint8_t kVendorCommand = 0xB0;
constexpr uint8_t kBiosDownloadLbaMid = 0x98;
constexpr uint8_t kBiosSectors = 0xB8; // 184 sectors
constexpr int kBiosFormBytes = kBiosSectors * 512;
constexpr uint8_t kDownloadMicrocode = 0x92;

QString ImagePath(const char* folder, const char* name) {
    return QStringLiteral("/support/firmware/") + QLatin1String(settings::kFirmwareToken) + '/' +
           QLatin1String(folder) + QLatin1String(name);
}

// A frame the drive received, as registers and data.
struct Frame {
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0, command = 0;
    Bytes data;
};

// The BIOS downloads a drive received through SAT frames: vendor B0h, LBA
// mid 98h.
std::vector<Frame> BiosDownloads(const simulated::SimulatedDrive& drive) {
    std::vector<Frame> out;
    for (const simulated::RecordedRequest& r : drive.requests()) {
        if (r.code != IOCTL_SCSI_PASS_THROUGH || r.input.size() < kScsiFrameHeader)
            continue;
        const uint8_t* cdb = r.input.data() + offsetof(SCSI_PASS_THROUGH, Cdb);
        if (cdb[0] != kSatPassThrough16 || cdb[kCdbCommand] != kVendorCommand ||
            cdb[kCdbLbaMid] != kBiosDownloadLbaMid)
            continue;
        Frame f;
        f.features = cdb[kCdbFeatures];
        f.count = cdb[kCdbCount];
        f.lbaMid = cdb[kCdbLbaMid];
        f.device = cdb[kCdbDevice];
        f.command = cdb[kCdbCommand];
        f.data.assign(r.input.begin() + kScsiFrameHeader, r.input.end());
        out.push_back(f);
    }
    return out;
}

// The DOWNLOAD MICROCODE segments a drive received through direct ATA frames.
std::vector<Frame> MicrocodeSegments(const simulated::SimulatedDrive& drive) {
    std::vector<Frame> out;
    for (const simulated::RecordedRequest& r : drive.requests()) {
        if (r.code != IOCTL_ATA_PASS_THROUGH_DIRECT ||
            r.input.size() < sizeof(ATA_PASS_THROUGH_DIRECT))
            continue;
        const uint8_t* tf = r.input.data() + offsetof(ATA_PASS_THROUGH_DIRECT, CurrentTaskFile);
        if (tf[kTfCommand] != kDownloadMicrocode)
            continue;
        Frame f;
        f.features = tf[kTfFeatures];
        f.count = tf[kTfCount];
        f.lbaLow = tf[kTfLbaLow];
        f.lbaHigh = tf[kTfLbaHigh];
        f.command = tf[kTfCommand];
        f.data = r.directData;
        out.push_back(f);
    }
    return out;
}

// A sector-form BIOS image: version numbers at 6, 8, 10, the BIOS ID at 35, 34.
QByteArray BiosImage(int size, uint8_t v1, uint8_t v2, uint8_t v3, uint8_t idHigh, uint8_t idLow) {
    QByteArray image = testsupport::makeTestImage(size, 9);
    const std::pair<int, uint8_t> fields[] = {
        {6, v1}, {8, v2}, {10, v3}, {35, idHigh}, {34, idLow}};
    for (const auto& [at, value] : fields)
        image[at] = static_cast<char>(value);
    return image;
}

void Put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}
uint32_t Le32(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// A Zentria image: the image header (magic, device-header offset, checksum
// length), the device header at 200h with its version, and the header
// checksum (RFC 1071 over little-endian words, bytes 32-33 counted as zero).
QByteArray ZentriaImage(int size, const char* version) {
    constexpr int kDeviceHeaderAt = 0x200;
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + 3) ^ (i >> 8));
    Put32(b, 0, 0x704C37DF);
    Put32(b, 12, kDeviceHeaderAt);
    Put32(b, 28, static_cast<uint32_t>(size));
    Put32(b, kDeviceHeaderAt, 0xE0030CC2);
    for (int i = 0; i < 4; ++i)
        b[kDeviceHeaderAt + 32 + i] = version[i];
    uint64_t sum = 0;
    const uint32_t n = Le32(b, 28);
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t byte = (i == 32 || i == 33) ? 0 : static_cast<uint8_t>(b[int(i)]);
        sum += (i % 2 == 0) ? byte : byte << 8;
    }
    sum &= 0xFFFFFFFFu;
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t checksum = static_cast<uint16_t>(~sum);
    b[32] = static_cast<char>(checksum);
    b[33] = static_cast<char>(checksum >> 8);
    return b;
}

Bytes Padded(const QByteArray& image, size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), image.constData(), std::min<size_t>(size, image.size()));
    return b;
}

bool Contains(const std::vector<QString>& texts, const QString& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Index of text in texts, or -1.
int IndexOf(const std::vector<QString>& texts, const QString& text) {
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

class EndToEndBiosZentriaTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // The start-up scan runs on the empty back end; then the drives come.
        OpenDialog();
        ASSERT_FALSE(HasFatalFailure());
        platform::installBackend(&backend);
        backend.setInternetConnected(true);
        ASSERT_TRUE(server.IsListening());
        engine->SetFirmwareServer("127.0.0.1", server.Port());
    }
    void TearDown() override {
        CloseDialog();
        platform::installBackend(nullptr);
        ActionTest::TearDown();
    }
    // Lists the drive, clicks its row and opens the Tools page.
    void ListAndOpenTools(const DriveRecord& record) {
        ListDrives({record});
        QListWidget* list = DriveList();
        ASSERT_EQ(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        ASSERT_EQ(dialog->GetSelectedDrive(), 0);
        QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
        ASSERT_TRUE(Tools()->isVisible());
        EXPECT_EQ(StatusText(), "") << "online: no warning";
    }
    static DriveRecord RecordOf(const simulated::DriveDescription& d, const char* model,
                                const char* firmware, const char* configId) {
        DriveRecord record = MakerDrive(d.driveNumber, QString::fromLatin1(model),
                                        QString::fromLatin1(firmware), configId, PlatformHx);
        std::memcpy(record.identify, d.identify.data(), sizeof record.identify);
        return record;
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    testhttp::LocalHttpServer server;
};

TEST_F(EndToEndBiosZentriaTest, BiosUpdateThroughTheServer) {
    constexpr char kModel[] = "KYT VESTRALIN3 480GB";
    const simulated::DriveDescription d = testdrives::HxBiosDrive(1, kModel, "KYTSER1");
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    DriveRecord record = RecordOf(d, kModel, "HE2.10", "");
    record.biosVersion = "1.0.3.1021";
    record.hasBios = true;
    record.transport = TransportScsi;

    // Version 1.0.4 of BIOS 1021: newer than the drive's, so nothing is asked.
    const QByteArray image = BiosImage(40000, 1, 0, 4, 0x10, 0x21);
    const QString path = ImagePath("release/", "KYT1021.bin");
    server.SetAnswer(path, testhttp::Answer::Ok(image));

    ListAndOpenTools(record);
    ASSERT_TRUE(Tools()->ui->btnBIOS->isEnabled());
    ModalScript script;
    script.Answers({MB::Ok});
    QTest::mouseClick(Tools()->ui->btnBIOS, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "Downloading BIOS Code");
    ASSERT_TRUE(WaitForStatusText("Download BIOS Complete"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PumpUntil([&] { return !script.Seen().empty(); }));
    Settle();

    const std::vector<QString> texts = history->Texts();
    const int started = IndexOf(texts, "Downloading BIOS Code");
    const int done = IndexOf(texts, "Download BIOS Complete");
    EXPECT_GE(started, 0);
    EXPECT_GT(done, started);
    EXPECT_FALSE(Contains(texts, "Download BIOS Failed"));

    const std::vector<Modal>& seen = script.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, kMessageTitle);
    EXPECT_EQ(seen[0].text, "BIOS download successful, restart computer to complete BIOS "
                            "update procedure.");
    EXPECT_GE(server.RequestCount(path), 1) << "the engine asked for the image";

    // One download of 184 sectors: the image, zeros behind it.
    const std::vector<Frame> sent = BiosDownloads(drive);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].count, kBiosSectors);
    EXPECT_EQ(sent[0].device, 0xE0);
    EXPECT_EQ(sent[0].data, Padded(image, kBiosFormBytes));

    // The drive's BIOS identity sector now names the new version.
    uint8_t sector[512] = {};
    ASSERT_EQ(engine->OpenDrive(record.path), 0);
    EXPECT_TRUE(engine->commands.GetVestralinBIOSId(engine->driveHandle, sector));
    engine->CloseDrive();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 4, 8), "104.1021");
}

TEST_F(EndToEndBiosZentriaTest, ZentriaFirmwareUpdateThroughTheServer) {
    // A TORMEL4: the release notice and the important note come first, and
    // its image goes unchanged from the TORMEL4 folder.
    constexpr char kModel[] = "KYT TORMEL4 240GB";
    constexpr char kRevision[] = "HE1.10";
    simulated::DriveDescription d;
    d.driveNumber = 1;
    d.identify = simulated::IdentifyBuilder()
                     .model(kModel)
                     .serial("KYT5550000123")
                     .firmware(kRevision)
                     .sectors(234441648)
                     .build();
    d.capacityBytes = 120034123776ull;
    d.portDriver = -1;
    d.busType = BusTypeSata;
    d.acceptsAtaPassThrough = true;
    d.extra["platform"] = "hx";
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    DriveRecord record = RecordOf(d, kModel, kRevision, "E1234A01");
    record.transport = TransportAta;

    // 200,000 bytes: 391 sectors, in segments of 256 and 135.
    const QByteArray image = ZentriaImage(200000, "1.14");
    const QString path = ImagePath("tormel4_1_4/", "E1234");
    server.SetAnswer(path, testhttp::Answer::Ok(image));

    ListAndOpenTools(record);
    ASSERT_TRUE(dialog->IsZentriaDrive());
    ModalScript script;
    script.Answers({MB::Ok, MB::Yes, MB::Ok});
    QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "Downloading Zentria firmware to the drive");
    ASSERT_TRUE(WaitForStatusText("Download Firmware Complete"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PumpUntil([&] { return script.Seen().size() >= 3; }));
    Settle();

    const std::vector<QString> texts = history->Texts();
    const int started = IndexOf(texts, "Downloading Zentria firmware to the drive");
    const int first = IndexOf(texts, "Downloading....  256 Sectors");
    const int second = IndexOf(texts, "Downloading....  391 Sectors");
    const int done = IndexOf(texts, "Download Firmware Complete");
    EXPECT_GE(started, 0);
    EXPECT_GT(first, started);
    EXPECT_GT(second, first);
    EXPECT_GT(done, second);
    EXPECT_FALSE(Contains(texts, "Download Firmware Failed"));

    const std::vector<Modal>& seen = script.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, "Firmware Update");
    EXPECT_TRUE(seen[0].text.startsWith("The 1.4RC is a release candidate firmware"));
    EXPECT_EQ(seen[1].title, "Important Note");
    EXPECT_EQ(seen[1].icon, MB::Warning);
    EXPECT_EQ(seen[2].title, kMessageTitle);
    EXPECT_EQ(seen[2].text, "Firmware download successful, shutdown and restart computer to "
                            "complete firmware update.");
    EXPECT_GE(server.RequestCount(path), 1) << "the engine asked for the image";

    // F1h then F2h (a special drive's last segment through ATA); the block
    // count over count and LBA low; the segment index in LBA high.
    const std::vector<Frame> s = MicrocodeSegments(drive);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].features, 0xF1);
    EXPECT_EQ(s[0].count, 0x00);
    EXPECT_EQ(s[0].lbaLow, 0x01);
    EXPECT_EQ(s[0].lbaHigh, 0);
    EXPECT_EQ(s[1].features, 0xF2);
    EXPECT_EQ(s[1].count, 135);
    EXPECT_EQ(s[1].lbaLow, 0);
    EXPECT_EQ(s[1].lbaHigh, 1);
    Bytes joined = s[0].data;
    joined.insert(joined.end(), s[1].data.begin(), s[1].data.end());
    EXPECT_EQ(joined, Padded(image, 391 * 512)) << "the image unchanged, zeros behind it";

    // The restart the success message asks for: a reset on a handle of the
    // test's own, then the revision the drive reports.
    ASSERT_EQ(engine->OpenDrive(record.path), 0);
    uint8_t frame[40] = {};
    EXPECT_TRUE(engine->commands.ResetAfterDownloadAta(engine->driveHandle, frame, 40));
    uint8_t identify[512] = {};
    EXPECT_EQ(engine->ReadIdentify(identify), 0);
    engine->CloseDrive();
    const std::string revision = testbytes::firmwareRevision(identify);
    EXPECT_EQ(revision, "HE1.14  ");
}

} // namespace
