// The whole scan of the demo set a user sees: its device log against a
// reviewed copy, and the drives it lists. A drive captured on another
// machine (its IDENTIFY and SMART sectors as files) is listed from a folder.
#include "EnumerateDrivesHarness.h"

#include "engine/DriveRecordFields.h"

#include <QFileInfo>

#include <fstream>
#include <memory>

using namespace scantest;

namespace {

QString FixturePath(const char* name) {
    return QFileInfo(QString::fromUtf8(__FILE__))
        .absoluteDir()
        .filePath(QString("fixtures/") + name);
}

// Where two texts part, for a readable failure.
std::string FirstDifference(const QString& a, const QString& b) {
    int i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const int line = a.left(i).count('\n') + 1;
    return "line " + std::to_string(line) +
           ":\n  got:      " + a.mid(i, 60).toLatin1().toStdString() +
           "\n  expected: " + b.mid(i, 60).toLatin1().toStdString();
}

class DemoScanTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        demo = simulated::makeDemoSet();
        platform::installBackend(demo.get());
    }
    std::unique_ptr<simulated::SimulatedBackend> demo;
};

TEST_F(DemoScanTest, TheDeviceLogIsTheReviewedOne) {
    Scan();
    const QString log = LogText();
    QFile fixture(FixturePath("demo_scan.log"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    const QString expected = QString::fromLatin1(fixture.readAll());
    if (qEnvironmentVariableIsSet("RUVADUR_WRITE_FIXTURE")) {
        QFile out(FixturePath("demo_scan.log.new"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(log.toLatin1());
    }
    EXPECT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected) << FirstDifference(log, expected);
}

struct Listed {
    int number;
    const char* model;
    int platform;
    int transport;
    bool boot;
    bool hasBios;
    const char* bios;
    const char* configId;
};

TEST_F(DemoScanTest, ListsTheMakersReadableDrives) {
    Scan();
    const Listed expected[] = {
        {1, "KYT SV120 SSD       ", PlatformSorvik, TransportAta, false, false, "", "1SV12A03"},
        {2, "KYT SV240 SSD       ", PlatformSorvik, TransportAta, false, false, "", "2SV24A01"},
        {3, "KYT VESTRALIN3 480GB", PlatformHx, TransportScsi, false, true, "1.0.3.1021", ""},
        {4, "KYT HX960 SSD       ", PlatformHx, TransportAta, false, false, "", ""},
        {6, "KYT Tavo T2 1TB     ", PlatformHx, TransportAta, true, false, "", ""},
        {7, "KYT MERIN M2 512GB  ", PlatformSorvik, TransportAta, false, true, "2.1.4", "1MR51B02"},
    };
    const std::vector<DriveRecord> records = Records();
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        const DriveRecord& r = records[i];
        const Listed& e = expected[i];
        SCOPED_TRACE(e.number);
        EXPECT_EQ(r.driveNumber, e.number);
        EXPECT_EQ(r.model, e.model);
        EXPECT_EQ(r.platformType, e.platform);
        EXPECT_EQ(r.transport, e.transport);
        EXPECT_EQ(r.isBootDrive, e.boot);
        EXPECT_EQ(r.hasBios, e.hasBios);
        EXPECT_EQ(r.biosVersion, e.bios);
        EXPECT_EQ(drivefields::ConfigIdText(r.configId), e.configId);
    }
}

// ---- A captured drive from a folder ---------------------------------------

class CapturedDriveTest : public ScanTest {
protected:
    void Write(const QString& name, const simulated::Sector& sector,
               const QString& folder = "captured") {
        WriteBytes(folder + "/" + name,
                   QByteArray(reinterpret_cast<const char*>(sector.data()), sector.size()));
    }
    void WriteBytes(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(capture.filePath(name)).path()));
        QFile f(capture.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The IDENTIFY sector of one of the maker's drives, as captured.
    static simulated::Sector CapturedIdentify() {
        return simulated::IdentifyBuilder()
            .model("KYT TORMEL 2 480GB")
            .serial("KYT48T1104003321")
            .firmware("TR2.11")
            .sectors(937703088)
            .worldWideName(wwnWithOui(settings::kMakerOui, 0x123456789ull))
            .build();
    }
    QTemporaryDir capture;
};

TEST_F(CapturedDriveTest, IsListedWithItsOwnTexts) {
    // The sectors as a capture tool would have saved them: nothing but the
    // IDENTIFY and SMART data of the drive.
    const simulated::Sector identify = CapturedIdentify();
    simulated::Sector smart{};
    smart[0] = 0x10;
    Write("identify.bin", identify);
    Write("smart.bin", smart);

    std::string error;
    std::unique_ptr<simulated::SimulatedBackend> loaded =
        simulated::loadFromFolder(capture.path().toStdString(), error);
    ASSERT_TRUE(loaded) << error;
    platform::installBackend(loaded.get());
    Scan();
    const std::vector<DriveRecord> records = Records();
    ASSERT_EQ(records.size(), 1u) << LogText().toStdString();
    const DriveRecord& r = records[0];
    EXPECT_EQ(r.model, "KYT TORMEL 2 480GB  ");
    EXPECT_EQ(r.serial, "KYT48T1104003321    ");
    EXPECT_EQ(r.firmware, "TR2.11  ");
    EXPECT_EQ(r.capacityText, "480GB"); // 937703088 sectors of 512 bytes
    const QString oui = QLatin1String(settings::kMakerOui);
    EXPECT_EQ(r.wwnText,
              "5-" + oui.mid(0, 2) + "-" + oui.mid(2, 2) + "-" + oui.mid(4, 2) + " 123456789");
    EXPECT_EQ(r.platformType, PlatformHx);
    EXPECT_EQ(0, std::memcmp(r.identify, identify.data(), 512));
    platform::installBackend(&backend);
}

// A bad description leaves out its own drive only: the program starts with
// the drives that loaded and says which file and field were wrong.
TEST_F(CapturedDriveTest, ABadDriveIsLeftOutAndTheOthersAreListed) {
    const simulated::Sector identify = CapturedIdentify();
    Write("identify.bin", identify, "a-good");
    WriteBytes("b-short/identify.bin", QByteArray(500, 'x'));
    Write("identify.bin", identify, "c-unknown-field");
    WriteBytes("c-unknown-field/drive.conf", "capacty=480103981056\n");

    ::setenv("RUVADUR_DRIVES", capture.path().toLocal8Bit().constData(), 1);
    std::string message;
    EXPECT_TRUE(platform::selectBackendFromEnvironment(message));
    ::unsetenv("RUVADUR_DRIVES");
    EXPECT_NE(message.find("b-short/identify.bin: 500 bytes, expected 512"), std::string::npos)
        << message;
    EXPECT_NE(message.find("c-unknown-field/drive.conf: line 1: unknown key \"capacty\""),
              std::string::npos)
        << message;
    Scan();
    EXPECT_EQ(ListedNumbers(), std::vector<int>{0}) << "the good drive, first in name order";
    platform::installBackend(&backend);
}

// Disks that only their disk interface shows (physical_drive=no), as the
// disks past the fifteenth of a large machine are: every transport check
// walks them and asks each its number, and nothing else changes. The
// scanned drive sees the same requests and the device log is the same with
// them as without them.
TEST_F(CapturedDriveTest, DisksShownOnlyByTheirInterfaceChangeNothingOfTheScannedDrive) {
    const simulated::Sector identify = CapturedIdentify();
    const simulated::Sector other = simulated::IdentifyBuilder().model("OTHER").sectors(8).build();
    Write("identify.bin", identify, "a");

    struct Scanned {
        QString log;
        std::vector<simulated::RecordedRequest> requests;
        std::unique_ptr<simulated::SimulatedBackend> set;
    };
    auto scan = [&](Scanned& out, int logFrom) {
        std::string error;
        out.set = simulated::loadFromFolder(capture.path().toStdString(), error);
        ASSERT_TRUE(out.set) << error;
        out.set->setRecording(true);
        platform::installBackend(out.set.get());
        Scan();
        out.log = LogText().mid(logFrom);
        out.requests = out.set->drive(0)->requests();
    };
    Scanned alone, among;
    scan(alone, 0);
    for (int i = 1; i <= 20; ++i) {
        const QString name = QString("b%1").arg(i, 2, 10, QChar('0'));
        Write("identify.bin", other, name);
        WriteBytes(name + "/drive.conf", "physical_drive=no\n");
    }
    scan(among, alone.log.size());
    platform::installBackend(&backend);

    ASSERT_EQ(among.set->driveNumbers().size(), 21u);
    EXPECT_EQ(among.set->driveNumbers().back(), 20);
    EXPECT_TRUE(among.log == alone.log) << among.log.toStdString();
    // A direct frame carries the address of the caller's buffer, which is
    // the one byte range allowed to differ.
    auto frame = [](const simulated::RecordedRequest& r, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> masked = bytes;
        const size_t at = offsetof(ATA_PASS_THROUGH_DIRECT, DataBuffer);
        if (r.code == IOCTL_ATA_PASS_THROUGH_DIRECT && masked.size() >= at + sizeof(void*))
            std::fill_n(masked.begin() + at, sizeof(void*), 0);
        return masked;
    };
    ASSERT_EQ(among.requests.size(), alone.requests.size());
    for (size_t i = 0; i < alone.requests.size(); ++i) {
        SCOPED_TRACE(i);
        const simulated::RecordedRequest& a = alone.requests[i];
        const simulated::RecordedRequest& b = among.requests[i];
        EXPECT_EQ(b.path, a.path);
        EXPECT_EQ(b.code, a.code);
        EXPECT_EQ(frame(b, b.input), frame(a, a.input));
        EXPECT_EQ(frame(b, b.output), frame(a, a.output));
        EXPECT_EQ(b.directData, a.directData);
        EXPECT_EQ(b.succeeded, a.succeeded);
        EXPECT_EQ(b.error, a.error);
    }
    // Each disk of the folder past the scanned one was asked its number, by
    // every transport check, and nothing else.
    const size_t checks = among.set->drive(1)->requests().size();
    EXPECT_GT(checks, 0u);
    for (int n = 1; n <= 20; ++n) {
        const std::vector<simulated::RecordedRequest> asked = among.set->drive(n)->requests();
        EXPECT_EQ(asked.size(), checks) << n;
        for (const simulated::RecordedRequest& r : asked)
            EXPECT_EQ(r.code, static_cast<DWORD>(IOCTL_STORAGE_GET_DEVICE_NUMBER)) << n;
    }
}

// The demo set and the folder drives are the program's own, chosen by
// RUVADUR_DRIVES: they live as long as the program and every click on the
// Drives tab rescans them, so they keep no record of the requests they
// answer. Once a test asks for one, the same scan is recorded, which shows
// that the counts of zero are not an accident of the counting.
TEST_F(CapturedDriveTest, TheProgramsDriveSetsKeepNoRecordOfTheirRequests) {
    Write("identify.bin", CapturedIdentify(), "a");
    for (const char* name : {"b1", "b2", "b3"}) {
        Write("identify.bin", simulated::IdentifyBuilder().model("OTHER").sectors(8).build(), name);
        WriteBytes(QString(name) + "/drive.conf", "physical_drive=no\n");
    }
    // Put back on every way out, a failed ASSERT's too: the variable as it
    // was and the fixture's own drives.
    struct Restore {
        simulated::SimulatedBackend& fixtureDrives;
        const QByteArray previous = qgetenv("RUVADUR_DRIVES");
        const bool wasSet = qEnvironmentVariableIsSet("RUVADUR_DRIVES");
        ~Restore() {
            if (wasSet)
                qputenv("RUVADUR_DRIVES", previous);
            else
                qunsetenv("RUVADUR_DRIVES");
            platform::installBackend(&fixtureDrives);
        }
    } restore{backend};
    for (const QByteArray& choice : {QByteArray("simulated"), capture.path().toLocal8Bit()}) {
        SCOPED_TRACE(choice.toStdString());
        qputenv("RUVADUR_DRIVES", choice);
        std::string message;
        ASSERT_TRUE(platform::selectBackendFromEnvironment(message)) << message;
        auto* set = dynamic_cast<simulated::SimulatedBackend*>(&platform::backend());
        ASSERT_NE(set, nullptr);
        for (int i = 0; i < 4; ++i)
            Scan();
        EXPECT_FALSE(Records().empty());
        EXPECT_EQ(set->requestCount(), 0u);
        for (int n : set->driveNumbers())
            EXPECT_EQ(set->drive(n)->requestCount(), 0u) << n;
        set->setRecording(true);
        Scan();
        EXPECT_GT(set->requestCount(), 0u);
        for (int n : set->driveNumbers())
            EXPECT_GT(set->drive(n)->requestCount(), 0u) << n;
    }
}

} // namespace
