// ReadFormat and WriteFormat on an open simulated drive: the SctFormat
// exchanges on the wire in both transports, their log lines, the caller's
// sector written only on success, the base-25 error line of a refused write
// and the 360 polls a format may take.
#include "VendorStepHarness.h"

using namespace vendortest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// The log lines are matched byte for byte: the two "sending" lines of ReadFormat keep a space
// before CRLF, and each exit line carries a blank line after it.
constexpr char kReadEnter[] = "ReadFormat Enter\r\n";
constexpr char kReadRequest[] = "ReadFormat sending Format read request \r\n";
constexpr char kReadData[] = "ReadFormat sending Format read data command \r\n";
constexpr char kReadExit[] = "ReadFormat Exit\r\n\r\n";
constexpr char kWriteEnter[] = "WriteFormat Enter\r\n";
constexpr char kWriteRequest[] =
    "WriteFormat sending Format write request over SCT (0xD6) 0xC003\r\n";
constexpr char kWriteExit[] = "WriteFormat Exit\r\n\r\n";

// The fixture opens no drive itself, so each test chooses the transport, changes the drive's
// description first, or leaves the drive closed.
class FormatDataTest : public VendorStepTest {
protected:
    // The drive is given the same pattern the test holds in `format`, so a read can be checked
    // against that member directly.
    void openFormattedDrive(Transport t) {
        simulated::DriveDescription d = vendorDrive(1, t);
        describeFormat(d, format);
        openDrive(d);
    }
    // This goes through ReadFormat and so adds its own requests and log lines; check wire() and
    // logText() for the write before calling it. If the read fails, the expectation is recorded
    // and the zeros come back.
    Bytes readBack() {
        Bytes sector(512, 0);
        EXPECT_FALSE(engine->ReadFormat(sector.data()));
        return sector;
    }
    // The sector FormatDrive would send: the read data with function 2.
    Bytes writeSector(uint16_t alignment) {
        // Offsets are in bytes: word 1 at byte 2 takes the function, word 11 at byte 22 the
        // alignment. For an alignment of 1, bytes 22 and 23 become 01 00.
        Bytes s = format;
        putLe16(s, 2, 2);
        putLe16(s, 22, alignment);
        return s;
    }

    Bytes format = patternedFormat();
};

// ReadFormat.

TEST_F(FormatDataTest, AtaReadFormatOnTheWire) {
    openFormattedDrive(Transport::Ata);
    // A filler other than zero lets the test tell a sector that was filled from one never touched.
    Bytes sector(512, 0xEE);
    EXPECT_FALSE(engine->ReadFormat(sector.data()));
    EXPECT_EQ(sector, format);

    const std::vector<Wire> w = wire();
    // One letter stands for each request: K sends the key sector, S polls the status, A reads the
    // answer. A read polls twice, before and after the answer.
    ASSERT_EQ(shape(w), "KSAS");
    // The action code C003h goes out low byte first, as 03 C0. Function 0 in word 1 means read,
    // and the rest of the sector must be zero.
    Bytes request(512, 0);
    request[0] = 0x03;
    request[1] = 0xC0;
    EXPECT_EQ(w[0].data, request);
    EXPECT_EQ(w[0].timeout, 20u);
    EXPECT_EQ(w[2].timeout, 20u);
    EXPECT_EQ(w[2].returned, format);
    EXPECT_EQ(logText(), QString(kReadEnter) + kTransportLine + kReadRequest +
                             readyStatus(0xC0, 0x03) + kReadData + readyStatus(0xC0, 0x03) +
                             kReadExit);
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(FormatDataTest, ScsiReadFormatOnTheWire) {
    openFormattedDrive(Transport::Scsi);
    Bytes sector(512, 0);
    EXPECT_FALSE(engine->ReadFormat(sector.data()));
    EXPECT_EQ(sector, format);
    const std::vector<Wire> w = wire();
    // The same exchange as through ATA, less both status polls.
    ASSERT_EQ(shape(w), "KA");
    for (const Wire& x : w) {
        EXPECT_EQ(x.code, IOCTL_SCSI_PASS_THROUGH);
        EXPECT_EQ(x.timeout, 100u) << "the SCSI form's fixed time-out";
    }
    EXPECT_EQ(slice(w[0].data, 0, 4), (Bytes{0x03, 0xC0, 0x00, 0x00}));
}

// Through SCSI the status is never read, so the one D5h command is the
// answer read; the drive's translator refuses it.
TEST_F(FormatDataTest, AFailedAnswerReadLeavesTheSectorAlone) {
    openFormattedDrive(Transport::Scsi);
    FaultMatch match;
    match.ataFeature = 0xD5;
    Fault fault;
    fault.kind = Fault::ErrorRegister;
    drive->addFault(match, fault);
    Bytes sector(512, 0xEE);
    EXPECT_TRUE(engine->ReadFormat(sector.data()));
    EXPECT_EQ(shape(wire()), "KA");
    EXPECT_EQ(sector, Bytes(512, 0xEE));
    EXPECT_TRUE(logText().endsWith(kReadExit));
}

TEST_F(FormatDataTest, AFailedFirstPollSkipsTheAnswerButPollsAgain) {
    openFormattedDrive(Transport::Ata);
    // The first log read after the request is its status poll, so the fault lands there and not on
    // the answer read.
    faultNextLogRead(Fault::FailRequest);
    Bytes sector(512, 0xEE);
    EXPECT_TRUE(engine->ReadFormat(sector.data()));
    EXPECT_EQ(shape(wire()), "KSS");
    EXPECT_EQ(sector, Bytes(512, 0xEE));
    // One code for the one failed poll. The second poll succeeds, yet ReadFormat still returns
    // failure: a later good status doesn't undo an earlier bad one.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSctStatusFailed}));
}

TEST_F(FormatDataTest, ADriveWithoutVendorActionsRefusesTheRequest) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    d.extra.erase("vendor");
    openDrive(d);
    Bytes sector(512, 0xEE);
    EXPECT_TRUE(engine->ReadFormat(sector.data()));
    // Refused request: its poll, no answer read, the second poll.
    EXPECT_EQ(shape(wire()), "KSS");
    EXPECT_EQ(sector, Bytes(512, 0xEE));
    const QString text = logText();
    EXPECT_TRUE(text.contains(kReadData)) << "the line is written even without the read";
    EXPECT_TRUE(text.endsWith(kReadExit));
}

TEST_F(FormatDataTest, TransportUnknownSendsNothing) {
    openFormattedDrive(Transport::Unknown);
    Bytes sector(512, 0xEE);
    EXPECT_TRUE(engine->ReadFormat(sector.data()));
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(sector, Bytes(512, 0xEE));
    // One code per poll: ReadFormat doesn't return at the first failure but runs on to its closing
    // poll, even though no request can be sent.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSctStatusFailed, StatusSctStatusFailed}));
}

TEST_F(FormatDataTest, NoOpenDriveFailsWithBothPolls) {
    // The drive is present on the back end but never opened, so the engine has no handle to send
    // through.
    backend.addDrive(vendorDrive(1, Transport::Ata));
    Bytes sector(512, 0xEE);
    EXPECT_TRUE(engine->ReadFormat(sector.data()));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(sector, Bytes(512, 0xEE));
    const QString failedCheck = QString(kEnter) + kNoDriveTransportLines + kExit;
    // The transport lines appear three times: once for ReadFormat itself and once inside each of
    // its two polls.
    EXPECT_EQ(logText(), QString(kReadEnter) + kNoDriveTransportLines + kReadRequest + failedCheck +
                             kReadData + failedCheck + kReadExit);
}

// WriteFormat.

TEST_F(FormatDataTest, AcceptedWriteWithReadyStatusSucceedsWithoutAnErrorLine) {
    openFormattedDrive(Transport::Ata);
    // The drive refuses a format write while locked. The unlock leaves requests and log lines of
    // its own, so both records are cleared before the write.
    ASSERT_FALSE(engine->DiagUnlock());
    drive->clearRequests();
    // The log is closed before its file is removed, so that the next line starts a new file
    // instead of going to the removed one.
    engine->log.Close();
    QFile::remove(dir.filePath("KYTTechnology.log"));

    const Bytes sent = writeSector(1);
    EXPECT_FALSE(engine->WriteFormat(sent.data()));
    const std::vector<Wire> w = wire();
    ASSERT_EQ(shape(w), "KS");
    EXPECT_EQ(w[0].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_EQ(w[0].timeout, 10u);
    Bytes expected = sent;
    // Word 0 on the wire has to be the action code; every other word must arrive as the caller
    // gave it.
    putLe16(expected, 0, kFormat);
    EXPECT_EQ(w[0].data, expected);
    EXPECT_EQ(logText(),
              QString(kWriteEnter) + kWriteRequest + readyStatus(0xC0, 0x03) + kWriteExit);
    EXPECT_EQ(readBack(), [&] {
        Bytes kept = expected;
        putLe16(kept, 2, 0); // read back, the data names the read
        return kept;
    }());
}

struct RefusalCase {
    uint8_t errorRegister;
    const char* line;
};

class FormatWriteRefusalTest : public FormatDataTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

// The Error and Count registers in base 25 (digits 0-9, then a-o); the
// drive echoes the count of one sector.
TEST_P(FormatWriteRefusalTest, ErrorLineInBase25) {
    openFormattedDrive(Transport::Ata);
    ASSERT_FALSE(engine->DiagUnlock());
    FaultMatch match;
    // The unlock sends key sectors too, so the fault is added only after it; set earlier, it could
    // hit the unlock instead of the format write.
    match.ataCommand = 0xB0;
    match.ataFeature = 0xD6;
    Fault fault;
    fault.kind = Fault::ErrorRegister;
    fault.errorRegister = GetParam().errorRegister;
    drive->addFault(match, fault);

    const Bytes sent = writeSector(1);
    EXPECT_TRUE(engine->WriteFormat(sent.data()));
    const QString text = logText();
    // Joining the three pieces also checks the order: the error line comes straight after the
    // request line and before the poll.
    EXPECT_TRUE(text.contains(QString(kWriteRequest) + GetParam().line + kEnter))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString(kExit) + kWriteExit)) << "the poll still runs";
    // The unlock's requests are still in the record here, so only the last two are compared.
    EXPECT_EQ(shape(wire()).substr(shape(wire()).size() - 2), "KS");
}

// 18h is 24, the last single digit, o; 19h is 25, printed 10; FFh is 255 = 10 * 25 + 5, printed
// a5.
INSTANTIATE_TEST_SUITE_P(
    Registers, FormatWriteRefusalTest,
    ::testing::Values(
        RefusalCase{0x04, "WriteFormat ERROR write Format request Failed: Error4 ExtStatus1\r\n"},
        RefusalCase{0x18, "WriteFormat ERROR write Format request Failed: Erroro ExtStatus1\r\n"},
        RefusalCase{0x19, "WriteFormat ERROR write Format request Failed: Error10 ExtStatus1\r\n"},
        RefusalCase{0xFF,
                    "WriteFormat ERROR write Format request Failed: Errora5 ExtStatus1\r\n"}));

TEST_F(FormatDataTest, ALockedDriveRefusesTheWrite) {
    openFormattedDrive(Transport::Ata);
    const Bytes sent = writeSector(1);
    EXPECT_TRUE(engine->WriteFormat(sent.data()));
    EXPECT_TRUE(
        logText().contains("WriteFormat ERROR write Format request Failed: Error4 ExtStatus1\r\n"));
    // The read needs no unlock, so it can show the alignment word of a drive that is still locked.
    EXPECT_EQ(le16(readBack(), 22), le16(format, 22)) << "the drive kept its format";
}

TEST_F(FormatDataTest, ScsiOnlyDriveRefusesTheAtaRequest) {
    openFormattedDrive(Transport::Scsi);
    ASSERT_FALSE(engine->DiagUnlock());
    drive->clearRequests();
    const Bytes sent = writeSector(1);
    EXPECT_TRUE(engine->WriteFormat(sent.data()));
    const std::vector<Wire> w = wire();
    ASSERT_EQ(w.size(), 1u) << "no status poll through SCSI";
    EXPECT_EQ(w[0].code, IOCTL_ATA_PASS_THROUGH) << "sent anyway";
    EXPECT_TRUE(isKey(w[0], kFormat, 2));
    EXPECT_FALSE(w[0].succeeded);
    const QString text = logText();
    // A request that fails as a whole gets the ioctl line; the line with the registers is for one
    // the drive answered with an error.
    EXPECT_TRUE(text.contains("WriteFormat ERROR Format write request ioctl fail "));
    EXPECT_FALSE(text.contains("WriteFormat ERROR write Format request Failed"));
}

TEST_F(FormatDataTest, NoOpenDriveSendsNothing) {
    backend.addDrive(vendorDrive(1, Transport::Ata));
    const Bytes sent = writeSector(1);
    EXPECT_TRUE(engine->WriteFormat(sent.data()));
    EXPECT_TRUE(backend.requests().empty());
    const QString failedCheck = QString(kEnter) + kNoDriveTransportLines + kExit;
    // WriteFormat logs no transport lines of its own; the ones here come from its single poll.
    EXPECT_EQ(logText(), QString(kWriteEnter) + kWriteRequest + failedCheck + kWriteExit);
}

// A format may keep the drive busy for minutes: 360 polls, 500 ms apart.
struct BusyCase {
    int busyPolls;
    bool fails;
};

class FormatWriteBusyTest : public FormatDataTest,
                            public ::testing::WithParamInterface<BusyCase> {};

TEST_P(FormatWriteBusyTest, PollsUpTo360Times) {
    const BusyCase c = GetParam();
    openFormattedDrive(Transport::Ata);
    ASSERT_FALSE(engine->DiagUnlock());
    drive->clearRequests();
    // The busy count is set after the unlock so that it applies to the format write alone, and the
    // sleeps are cleared for the same reason.
    drive->setSctBusyPolls(c.busyPolls);
    clock.clearSleeps();

    const Bytes sent = writeSector(1);
    EXPECT_EQ(engine->WriteFormat(sent.data()), c.fails);
    const std::vector<Wire> w = wire();
    ASSERT_FALSE(w.empty());
    EXPECT_TRUE(isKey(w[0], kFormat, 2));
    // The poll that finds the drive ready counts as well: 0 busy answers take 1 poll and no pause,
    // 359 take 360 polls and 359 pauses. With 360 or more, all 360 polls find it busy and each is
    // followed by a pause, the last included.
    const int polls = std::min(c.busyPolls + 1, 360);
    EXPECT_EQ(statusReadsAfter(w, 0), polls);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(std::min(c.busyPolls, 360), 500));
    EXPECT_EQ(logText().contains("SmartCheckStatus Exhausted retires\r\n"), c.fails);
    EXPECT_EQ(recorder.CountOf(StatusSctStatusFailed), c.fails ? 1 : 0);
}

// 359 and 360 sit on either side of the limit; 1000 shows that polling stops there however long
// the drive stays busy.
INSTANTIATE_TEST_SUITE_P(Polls, FormatWriteBusyTest,
                         ::testing::Values(BusyCase{0, false}, BusyCase{359, false},
                                           BusyCase{360, true}, BusyCase{1000, true}));

} // namespace
