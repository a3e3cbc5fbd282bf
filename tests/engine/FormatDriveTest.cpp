// FormatDrive end to end: the request, the unlock, the format data read, the
// previous-format block, the key sector written with the new alignment (read
// from the drive's request record and back from the drive), the statuses in
// order and busy cleared on every path.
#include "VendorStepHarness.h"

using namespace vendortest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// Words 6-7 hold 94,608,000 seconds (05A39A80h) as the drive stores it; the
// block joins them the other way round, 9A8005A3h, which prints negative.
constexpr uint16_t kLifeLow = 0x9A80;
constexpr uint16_t kLifeHigh = 0x05A3;
constexpr uint16_t kCapacityLow = 0x4BB0;
constexpr uint16_t kCapacityHigh = 0x0DF9;
constexpr char kPreviousBlock[] = "Previous Format Data:\r\n"
                                  "   Life in seconds  -1702885981\r\n"
                                  "   Logical Capacity 1269829113\r\n"
                                  "   Sector Size      512\r\n"
                                  "   Sector Alignment 8\r\n";

class FormatDriveTest : public VendorStepTest {
protected:
    static Bytes driveFormat() {
        Bytes f = patternedFormat();
        putLe16(f, 12, kLifeLow);
        putLe16(f, 14, kLifeHigh);
        putLe16(f, 16, kCapacityLow);
        putLe16(f, 18, kCapacityHigh);
        putLe16(f, 20, 512);
        putLe16(f, 22, 8);
        return f;
    }
    void listFormattedDrive(Transport t = Transport::Ata) {
        simulated::DriveDescription d = vendorDrive(1, t);
        describeFormat(d, format);
        listDrive(d);
    }
    void runFormat(int alignment) {
        runStep(EventFormat, [&] { return engine->RequestFormat(0, alignment); });
        EXPECT_FALSE(engine->IsBusy());
    }
    // The drive's format data now, read through a handle of the test's own.
    Bytes formatOnTheDrive() {
        EXPECT_EQ(engine->OpenDrive("\\\\.\\PHYSICALDRIVE1"), 0);
        Bytes sector(512, 0);
        EXPECT_FALSE(engine->ReadFormat(sector.data()));
        engine->CloseDrive();
        return sector;
    }
    std::vector<int> codes() const { return recorder.Codes(); }

    Bytes format = driveFormat();
};

struct AlignmentCase {
    int requested;
    uint16_t written;
};

class FormatAlignmentTest : public FormatDriveTest,
                            public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(FormatAlignmentTest, TheKeySectorIsTheReadDataWithFunction2AndTheAlignment) {
    listFormattedDrive();
    runFormat(GetParam().requested);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatStarted, StatusFormatComplete}));
    for (const enginetest::StatusEntry& e : recorder.Statuses())
        EXPECT_EQ(e.value, 0);

    const std::vector<Wire> w = wire();
    // Unlock, format read, format write.
    EXPECT_EQ(shape(w), "KSASKS"
                        "KSAS"
                        "KS");
    const int write = findKey(w, kFormat, 2);
    ASSERT_GE(write, 0);
    EXPECT_EQ(w[write].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_EQ(w[write].timeout, 10u);
    Bytes expected = format;
    putLe16(expected, 0, 0xC003);
    putLe16(expected, 2, 2);
    putLe16(expected, 22, GetParam().written);
    EXPECT_EQ(w[write].data, expected) << "every other word as read";

    // The drive keeps it: read back, only the alignment has changed.
    Bytes kept = format;
    putLe16(kept, 22, GetParam().written);
    EXPECT_EQ(formatOnTheDrive(), kept);
}

INSTANTIATE_TEST_SUITE_P(Alignments, FormatAlignmentTest,
                         ::testing::Values(AlignmentCase{1, 1}, AlignmentCase{0, 0},
                                           AlignmentCase{0x12345, 0x2345},
                                           AlignmentCase{-1, 0xFFFF}));

TEST_F(FormatDriveTest, TheLogHoldsThePreviousFormatBetweenReadAndWrite) {
    listFormattedDrive();
    runFormat(1);
    const QString text = logText();
    const int readExit = text.indexOf("ReadFormat Exit\r\n\r\n");
    const int block = text.indexOf(kPreviousBlock);
    const int writeEnter = text.indexOf("WriteFormat Enter\r\n");
    ASSERT_GE(readExit, 0);
    EXPECT_EQ(block, readExit + static_cast<int>(strlen("ReadFormat Exit\r\n\r\n")))
        << text.toStdString();
    EXPECT_EQ(writeEnter, block + static_cast<int>(strlen(kPreviousBlock)));
    EXPECT_TRUE(
        text.startsWith("SmartEnable Enter\r\nSmartEnable Exit\r\n\r\nDiagUnlock Enter\r\n"));
    EXPECT_TRUE(text.endsWith("WriteFormat Exit\r\n\r\n"));
    EXPECT_FALSE(text.contains("WriteFormat ERROR"));
}

TEST_F(FormatDriveTest, AFailedReadFormatWritesNothing) {
    listFormattedDrive();
    drive->setSctBusyPolls(1);
    // The poll after the format read request fails.
    atPauseAfterKey(kFormat, 0, [this] { faultNextLogRead(Fault::FailRequest); });
    runFormat(1);
    EXPECT_EQ(codes(),
              (std::vector<int>{StatusFormatStarted, StatusSctStatusFailed, StatusFormatFailed}));
    EXPECT_EQ(findKey(wire(), kFormat, 2), -1);
    const QString text = logText();
    EXPECT_FALSE(text.contains("Previous Format Data"));
    EXPECT_FALSE(text.contains("WriteFormat"));
    EXPECT_EQ(le16(formatOnTheDrive(), 22), 8);
}

// The drive is reset while it works on the format read (another program, a
// link reset): it answers the status poll, then aborts the read of the
// answer it no longer has. That read hands nothing over, so no format data
// of zeros is logged or written back.
TEST_F(FormatDriveTest, AnAbortedAnswerReadWritesNothing) {
    listFormattedDrive();
    drive->setSctBusyPolls(1);
    atPauseAfterKey(kFormat, 0, [] { resetDriveAside("\\\\.\\PHYSICALDRIVE1"); });
    runFormat(1);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatStarted, StatusFormatFailed}));
    const std::vector<Wire> w = wire();
    EXPECT_EQ(findKey(w, kFormat, 2), -1) << "no format write";
    const QString text = logText();
    EXPECT_TRUE(text.contains("ReadFormat sending Format read data command \r\n"
                              "DriveCommand ERROR taskfile status4\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Previous Format Data"));
    EXPECT_FALSE(text.contains("WriteFormat"));
    EXPECT_EQ(formatOnTheDrive(), format) << "the drive's format data as it was";
}

// The answer read of the format data completes (Status 50h, GOOD) but moves
// less than its sector, as a kernel reports with a residual count. None of
// it is format data: the step fails there and nothing more than the status
// poll reaches the drive, which keeps its format data.
struct ShortReadCase {
    const char* label;
    Transport transport;
    uint32_t moved;
    const char* line;
};

void PrintTo(const ShortReadCase& c, std::ostream* os) {
    *os << c.label;
}

class FormatShortReadTest : public FormatDriveTest,
                            public ::testing::WithParamInterface<ShortReadCase> {
protected:
    // The nth SMART READ LOG (B0h, D5h: a status or an answer read) from now
    // on moves only `moved` bytes; the reads before it move their sector.
    void shortenLogRead(int nth, uint32_t moved) {
        Fault whole;
        whole.kind = Fault::ShortTransfer;
        whole.transferBytes = 512;
        whole.remaining = nth - 1;
        faultLogReads(whole);
        Fault cut = whole;
        cut.transferBytes = moved;
        cut.remaining = 1;
        faultLogReads(cut);
    }
};

TEST_P(FormatShortReadTest, AShortAnswerReadFailsAndWritesNothing) {
    const ShortReadCase& c = GetParam();
    listFormattedDrive(c.transport);
    // The format's answer read is the drive's sixth log read through ATA
    // (after the unlock's four and the request's status poll), its second
    // through SCSI (after the unlock's answer).
    shortenLogRead(c.transport == Transport::Ata ? 6 : 2, c.moved);
    runFormat(1);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatStarted, StatusFormatFailed}));

    const std::vector<Wire> w = wire();
    const int request = findKey(w, kFormat, 0);
    ASSERT_GE(request, 0);
    const std::string after = shape(w).substr(static_cast<size_t>(request));
    EXPECT_EQ(after, c.transport == Transport::Ata ? "KSAS" : "KA")
        << "the request, its answer read and no more than a status poll";
    const int answer = request + (c.transport == Transport::Ata ? 2 : 1);
    ASSERT_TRUE(isAnswerRead(w[answer]));
    EXPECT_EQ(w[answer].returnedLength, c.moved) << "the short read is the answer read";
    EXPECT_EQ(findKey(w, kFormat, 2), -1) << "no format write";

    const QString text = logText();
    EXPECT_TRUE(text.contains(QString("ReadFormat sending Format read data command \r\n") + c.line))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Previous Format Data"));
    EXPECT_FALSE(text.contains("WriteFormat"));
    drive->clearFaults();
    EXPECT_EQ(formatOnTheDrive(), format) << "the drive's format data as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Transports, FormatShortReadTest,
    ::testing::Values(
        ShortReadCase{"ata_nothing", Transport::Ata, 0, "DriveCommand ERROR taskfile status0\r\n"},
        ShortReadCase{"ata_part", Transport::Ata, 24, "DriveCommand ERROR taskfile status0\r\n"},
        ShortReadCase{"scsi_nothing", Transport::Scsi, 0, "DriveCommand ERROR scsi status0\r\n"},
        ShortReadCase{"scsi_part", Transport::Scsi, 24, "DriveCommand ERROR scsi status0\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A scan published between the request and its step and found the drive to
// be the boot drive: the step checks the record it acts on and sends nothing.
TEST_F(FormatDriveTest, TheBootDriveIsNotFormatted) {
    listFormattedDrive();
    DriveRecord boot = enginetest::MakeRecord(1, "SER1", "5-a1-b2-c3 000000001");
    boot.isBootDrive = true;
    engine->SetRequestCapturedHook([&] { Publish({boot}); });
    runFormat(1);
    engine->SetRequestCapturedHook(nullptr);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatFailed}));
    EXPECT_TRUE(wire().empty()) << "nothing sent";
    EXPECT_EQ(logText(), "FormatDrive Failed: boot drive\r\n");
    EXPECT_EQ(le16(formatOnTheDrive(), 22), 8);
}

TEST_F(FormatDriveTest, ADriveThatCannotBeOpenedGetsNoCommand) {
    listFormattedDrive();
    backend.removeDrive(1);
    runFormat(1);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatStarted, StatusFormatFailed}));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_FALSE(logText().contains("SmartEnable"));
}

TEST_F(FormatDriveTest, AFailedUnlockEndsTheFormat) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    describeFormat(d, format);
    d.extra["unlock_key"] = "000102030405060708090a0b0c0d0e0f";
    listDrive(d);
    runFormat(1);
    EXPECT_EQ(codes(),
              (std::vector<int>{StatusFormatStarted, StatusSctStatusFailed, StatusFormatFailed}));
    EXPECT_EQ(findKey(wire(), kFormat, 0), -1) << "no format read";
    EXPECT_FALSE(logText().contains("ReadFormat"));
}

TEST_F(FormatDriveTest, AForeignDriveFailsAtTheUnlock) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    d.extra.erase("vendor");
    listDrive(d);
    runFormat(1);
    ASSERT_FALSE(codes().empty());
    EXPECT_EQ(codes().front(), StatusFormatStarted);
    EXPECT_EQ(codes().back(), StatusFormatFailed);
    EXPECT_EQ(recorder.CountOf(StatusFormatComplete), 0);
}

TEST_F(FormatDriveTest, AScsiDriveRefusesTheAtaWrite) {
    listFormattedDrive(Transport::Scsi);
    runFormat(1);
    EXPECT_EQ(codes(), (std::vector<int>{StatusFormatStarted, StatusFormatFailed}));
    const std::vector<Wire> w = wire();
    const int write = findKey(w, kFormat, 2);
    ASSERT_GE(write, 0);
    EXPECT_EQ(w[write].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_FALSE(w[write].succeeded);
    EXPECT_TRUE(logText().contains(kPreviousBlock)) << "the read went through SCSI";
    EXPECT_EQ(le16(formatOnTheDrive(), 22), 8);
}

// After the write the drive is busy for `busyAfterWrite` polls (one at every
// action, the rest set at the first pause after the write).
struct BusyCase {
    int busyAfterWrite;
    int finalStatus;
};

class FormatBusyTest : public FormatDriveTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(FormatBusyTest, TheWriteWaitsUpTo360Polls) {
    const BusyCase c = GetParam();
    listFormattedDrive();
    drive->setSctBusyPolls(1);
    atPauseAfterKey(kFormat, 2, [this, c] { drive->setSctBusyPolls(c.busyAfterWrite - 1); });
    runFormat(1);

    EXPECT_EQ(codes().front(), StatusFormatStarted);
    EXPECT_EQ(codes().back(), c.finalStatus);
    const std::vector<Wire> w = wire();
    const int write = findKey(w, kFormat, 2);
    ASSERT_GE(write, 0);
    EXPECT_EQ(statusReadsAfter(w, write), 360);
    // Unlock (two actions), format read (one), then the write's pauses.
    const int pausesAfterWrite = std::min(c.busyAfterWrite, 360);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(3 + pausesAfterWrite, 500));
    EXPECT_EQ(logText().contains("SmartCheckStatus Exhausted retires\r\n"),
              c.finalStatus == StatusFormatFailed);
}

INSTANTIATE_TEST_SUITE_P(Polls, FormatBusyTest,
                         ::testing::Values(BusyCase{359, StatusFormatComplete},
                                           BusyCase{361, StatusFormatFailed}));

} // namespace
