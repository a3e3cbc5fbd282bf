// The Zentria-platform firmware update end to end, both steps: segments of
// 256 sectors on the wire with their subcommands, the statuses in order, the
// segment log lines, special drives, the PELDON wait, the success messages,
// failing and refused segments, and the revision the drive reports after the
// restart.
#include "UpdateZentriaHarness.h"

using namespace zentriatest;
using downloadtest::Message;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

constexpr char kTitle[] = "KYT Technology Ruvadur";
const QString kPackageSuccess =
    "Firmware download successful, restart computer to complete firmware update.";
const QString kDownloadSuccess =
    "Firmware download successful, shutdown and restart computer to complete firmware update.";

QString SuccessOf(Step step) {
    return step == Step::Package ? kPackageSuccess : kDownloadSuccess;
}

struct SegmentCase {
    Step step;
    Link link;
};

void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << NameOf(c.step) << (c.link == Link::Scsi ? " SCSI" : " ATA");
}

class ZentriaSegmentsTest : public ZentriaUpdateTest,
                            public ::testing::WithParamInterface<SegmentCase> {};

// 200,000 bytes: 391 sectors in two segments, 256 and 135 sectors.
TEST_P(ZentriaSegmentsTest, A200000ByteImageGoesInTwoSegments) {
    const SegmentCase c = GetParam();
    ListDrive("KYT HX960 SSD", "E1234A01", c.link);
    const Bytes image = MakeImage(200000);
    Run(c.step, image);

    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareProgress,
                                         StatusFirmwareComplete}));
    EXPECT_EQ(ProgressValues(), (std::vector<int>{256, 391}));
    for (const enginetest::StatusEntry& e : Statuses())
        if (e.code != StatusFirmwareProgress) {
            EXPECT_EQ(e.value, 0);
        }
    EXPECT_EQ(messages, (std::vector<Message>{{kTitle, SuccessOf(c.step)}}));
    EXPECT_TRUE(progressDialogs.empty());

    const std::vector<Segment> s = Segments();
    ASSERT_EQ(s.size(), 2u);
    // F1h first, F3h last; the block count over count and LBA low; the index in LBA high.
    EXPECT_EQ(s[0].features, 0xF1);
    EXPECT_EQ(s[0].count, 0x00);
    EXPECT_EQ(s[0].lbaLow, 0x01);
    EXPECT_EQ(s[0].lbaHigh, 0);
    EXPECT_EQ(s[1].features, 0xF3);
    EXPECT_EQ(s[1].count, 135);
    EXPECT_EQ(s[1].lbaLow, 0);
    EXPECT_EQ(s[1].lbaHigh, 1);
    EXPECT_EQ(s[0].device, c.link == Link::Ata ? 0x40 : 0x00);
    ASSERT_EQ(s[0].data.size(), 131072u);
    ASSERT_EQ(s[1].data.size(), 135u * 512);
    EXPECT_TRUE(s[0].succeeded && s[1].succeeded);
    // Image 1.14 goes unchanged, followed by 192 zero bytes.
    Bytes expected = image;
    expected.resize(391 * 512, 0);
    EXPECT_EQ(Joined(s), expected);

    const QString written = c.step == Step::Package ? "0" : "200000";
    const QString fileSize = QString::number(engine->downloadSize.load());
    const QString log = LogText();
    EXPECT_TRUE(log.contains("DownloadMicrocode ioctl write offset 0 bytesWritten=" + written +
                             " segFileSize=131072 m_fileSize=" + fileSize + "\r\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("DownloadMicrocode ioctl write offset 256 bytesWritten=" + written +
                             " segFileSize=68928 m_fileSize=" + fileSize + "\r\n"))
        << log.toStdString();
    if (c.step == Step::Download) {
        EXPECT_TRUE(log.contains("Zentria Microcode Download complete from http 0\r\n"));
    }
    EXPECT_EQ(clock.sleeps(),
              c.step == Step::Download ? std::vector<uint32_t>{3000} : std::vector<uint32_t>{});
    EXPECT_FALSE(engine->busy);
    EXPECT_EQ(RevisionAfterRestart(), "HE1.14  ");
}

INSTANTIATE_TEST_SUITE_P(BothSteps, ZentriaSegmentsTest,
                         ::testing::Values(SegmentCase{Step::Package, Link::Ata},
                                           SegmentCase{Step::Package, Link::Scsi},
                                           SegmentCase{Step::Download, Link::Ata},
                                           SegmentCase{Step::Download, Link::Scsi}));

// ---- Special drives --------------------------------------------------------

struct SpecialCase {
    const char* model;
    const char* configId;
};

class ZentriaSpecialTest : public ZentriaUpdateTest,
                           public ::testing::WithParamInterface<SpecialCase> {};

// The image goes unchanged, even without valid magic, with the special flag:
// through ATA that makes the last segment F2h.
TEST_P(ZentriaSpecialTest, TakesItsImageUnchangedWithTheSpecialSubcommands) {
    ListDrive(GetParam().model, GetParam().configId, Link::Ata, "SPECIAL0001",
              "5-a1-b2-c3 000000000");
    for (Step step : {Step::Package, Step::Download}) {
        SCOPED_TRACE(NameOf(step));
        Bytes image = MakeImage(200000, "1.13");
        image[0] ^= 0xFF;                   // no image magic
        image[kDeviceHeaderAt + 1] ^= 0xFF; // nor device magic
        Run(step, image);
        EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareProgress,
                                             StatusFirmwareComplete}));
        const std::vector<Segment> s = Segments();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].features, 0xF1);
        EXPECT_EQ(s[1].features, 0xF2);
        Bytes expected = image;
        expected.resize(391 * 512, 0);
        EXPECT_EQ(Joined(s), expected) << "not personalised";
        EXPECT_EQ(messages, (std::vector<Message>{{kTitle, SuccessOf(step)}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ZentriaSpecialTest,
                         ::testing::Values(SpecialCase{"KYT TORMEL4 512", "E1234A01"},
                                           SpecialCase{"KYT tormel4 512", "E1234A01"},
                                           SpecialCase{"KYT HX960 SSD", "E1642A01"},
                                           SpecialCase{"KYT HX960 SSD", "XE1682"},
                                           SpecialCase{"KYT HX960 SSD", "e1684"},
                                           SpecialCase{"KYT HX960 SSD", "E1688"}));

// A one-segment special image through ATA is F3h alone.
TEST_F(ZentriaUpdateTest, AnOnlySpecialSegmentIsF3) {
    ListDrive("KYT TORMEL4 512", "E1234A01");
    Run(Step::Package, MakeImage(40000));
    const std::vector<Segment> s = Segments();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].features, 0xF3);
    EXPECT_EQ(s[0].count, 79); // 40,000 bytes are 79 sectors
}

// ---- Mapping-table wait ----------------------------------------------------

struct WaitCase {
    Step step;
    const char* model;
    std::vector<uint32_t> sleeps;
    bool mapping;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << NameOf(c.step) << ' ' << c.model;
}

class ZentriaWaitTest : public ZentriaUpdateTest, public ::testing::WithParamInterface<WaitCase> {};

// PELDON and GRISEN drives wait 103 seconds in all in both steps, behind the
// progress dialog of 100 seconds; the others do not.
TEST_P(ZentriaWaitTest, TheMappingTableWait) {
    const WaitCase& c = GetParam();
    ListDrive(c.model, "E1234A01");
    Run(c.step, MakeImage(200000));
    std::vector<int> codes{StatusFirmwareProgress, StatusFirmwareProgress};
    if (c.mapping)
        codes.push_back(StatusBuildingMappingTable);
    codes.push_back(StatusFirmwareComplete);
    EXPECT_EQ(Codes(), codes);
    EXPECT_EQ(clock.sleeps(), c.sleeps);
    EXPECT_EQ(progressDialogs, c.mapping ? std::vector<int>{100} : std::vector<int>{});
    EXPECT_EQ(messages, (std::vector<Message>{{kTitle, SuccessOf(c.step)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Models, ZentriaWaitTest,
    ::testing::Values(WaitCase{Step::Package, "KYT PELDON 240", {103000}, true},
                      WaitCase{Step::Download, "KYT PELDON 240", {100000, 3000}, true},
                      WaitCase{Step::Package, "KYT grisen 480", {103000}, true},
                      WaitCase{Step::Download, "KYT grisen 480", {100000, 3000}, true},
                      WaitCase{Step::Package, "KYT HX960 SSD", {}, false},
                      WaitCase{Step::Download, "KYT HX960 SSD", {3000}, false}));

// ---- Failing and refused segments ------------------------------------------

struct FailureCase {
    const char* label;
    Step step;
    Link link;
    Fault::Kind kind; // on the second (last) segment
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class ZentriaSegmentFailureTest : public ZentriaUpdateTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

// A second segment that fails, or that the drive refuses: progress 256, then
// StatusFirmwareFailed twice, nothing more sent, no message.
TEST_P(ZentriaSegmentFailureTest, EndsAfterTheSegmentWithTwoFailures) {
    const FailureCase& c = GetParam();
    ListDrive("KYT PELDON 240", "E1234A01", c.link);
    FaultMatch match;
    match.ataCommand = 0x92;
    match.ataFeature = 0xF3;
    Fault fault;
    fault.kind = c.kind;
    drive->addFault(match, fault);
    Run(c.step, MakeImage(200000));
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareFailed,
                                         StatusFirmwareFailed}));
    EXPECT_EQ(ProgressValues(), std::vector<int>{256});
    EXPECT_EQ(Segments().size(), 2u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(progressDialogs.empty());
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{}) << "no mapping-table wait";
    const QString log = LogText();
    EXPECT_TRUE(log.contains("DownloadMicrocode ioctl write offset 256 bytesWritten="))
        << "the line of the failed segment is written too";
    EXPECT_FALSE(engine->busy);
    EXPECT_EQ(RevisionAfterRestart(), "HE1.10  ") << "the drive keeps its firmware";
}

INSTANTIATE_TEST_SUITE_P(
    Segments, ZentriaSegmentFailureTest,
    ::testing::Values(
        FailureCase{"package ATA request fails", Step::Package, Link::Ata, Fault::FailRequest},
        FailureCase{"download SCSI request fails", Step::Download, Link::Scsi, Fault::FailRequest},
        FailureCase{"package ATA Error register", Step::Package, Link::Ata, Fault::ErrorRegister},
        FailureCase{"download ATA Error register", Step::Download, Link::Ata, Fault::ErrorRegister},
        FailureCase{"package SCSI check condition", Step::Package, Link::Scsi,
                    Fault::ErrorRegister},
        FailureCase{"download SCSI check condition", Step::Download, Link::Scsi,
                    Fault::ErrorRegister}));

// An image whose checksum does not hold: the drive refuses its closing
// segment, which fails the step, and keeps its firmware.
TEST_F(ZentriaUpdateTest, TheDriveRefusesAnImageWithAWrongChecksum) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    Bytes image = MakeImage(200000);
    image[150000] ^= 0x01;
    Run(Step::Package, image);
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareFailed,
                                         StatusFirmwareFailed}));
    EXPECT_TRUE(LogText().contains("UpdateZentriaFromPackage: segment 1 refused by the drive\r\n"));
    EXPECT_EQ(RevisionAfterRestart(), "HE1.10  ");
}

// ---- Boot drive and the transport ------------------------------------------

TEST_F(ZentriaUpdateTest, TheBootDriveIsRefusedInBothSteps) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    record.isBootDrive = true;
    const Message refusal{kTitle, "Firmware update is not supported on primary drive."};

    Run(Step::Download, MakeImage(40000));
    EXPECT_EQ(Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_EQ(messages, std::vector<Message>{refusal});

    // The package step still reads its entry, then fails once more.
    Run(Step::Package, MakeImage(40000));
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareFailed, StatusFirmwareFailed}));
    EXPECT_EQ(messages, std::vector<Message>{refusal});

    // An entry it cannot read adds its read error between the two.
    Publish();
    MarkStart();
    engine->testMode = true;
    pickerAnswer = dir.filePath("missing.pkg");
    AnswerNextFolderDialog(QString("local"));
    ASSERT_EQ(engine->UpdateZentriaFirmware(0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareFailed, StatusMicrocodeReadError,
                                         StatusFirmwareFailed}));
    EXPECT_FALSE(DriveTouched());
}

// The segment bytes are placed by the transport the scan stored; when the
// drive now answers another one, nothing is sent.
TEST_F(ZentriaUpdateTest, AStoredTransportThatDisagreesSendsNothing) {
    struct Case {
        Link drive;
        int stored;
    };
    const Case cases[] = {
        {Link::Ata, TransportScsi}, {Link::Scsi, TransportAta}, {Link::Ata, TransportUnknown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        backend.removeDrive(1);
        ListDrive("KYT HX960 SSD", "E1234A01", c.drive);
        record.transport = c.stored;
        Run(Step::Package, MakeImage(200000));
        EXPECT_TRUE(Segments().empty());
        EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareFailed, StatusFirmwareFailed}));
        EXPECT_TRUE(messages.empty());
    }
}

// A drive that cannot be opened.
TEST_F(ZentriaUpdateTest, ADriveThatCannotBeOpened) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    record.path = "\\\\.\\PHYSICALDRIVE7";
    Run(Step::Package, MakeImage(40000));
    EXPECT_EQ(Codes(), (std::vector<int>{StatusDriveOpenFailed, StatusFirmwareFailed}));
}

} // namespace
