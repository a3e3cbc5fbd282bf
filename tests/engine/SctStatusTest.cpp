// SmartCheckStatus and SmartEnable against a simulated drive: the polls on
// the wire, the log lines, the pauses on the virtual clock and the status
// code of a failed check.
#include "SctHarness.h"

using namespace scttest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// Calls the engine's status check and SMART enable directly and compares what each call leaves
// behind: log text, frames on the wire, status codes and pauses on the virtual clock. A return of
// true means failure. openDrive clears the recorded requests, so the frames counted belong to the
// call under test. In the status tests a failure also sends one code, while SmartEnable reports it
// by the return value alone.
constexpr int kSctStatusFailed = StatusSctStatusFailed;

class SmartCheckStatusTest : public SctEngineTest {};

TEST_F(SmartCheckStatusTest, ThroughScsiItReturnsAtOnceWithOneLine) {
    openDrive(vendorDrive(1, Transport::Scsi));
    drive->setSctBusyPolls(100); // would be busy, were it asked
    EXPECT_FALSE(engine->SmartCheckStatus(5, 60));
    // The log stops after the first request line, with no state line and no Exit line: over SCSI
    // the function returns before its first poll, so false here does not mean the drive was found
    // ready.
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine + kRequest);
    EXPECT_TRUE(wire().empty()) << "nothing is read";
    EXPECT_TRUE(recorder.Codes().empty());
    EXPECT_TRUE(clock.sleeps().empty());
    // The command area is set for the poll that is not made.
    EXPECT_EQ(engine->command.timeoutSeconds, 5);
    EXPECT_EQ(engine->command.sectorCount, 1);
    EXPECT_EQ(engine->command.lastResult, 0);
}

TEST_F(SmartCheckStatusTest, AReadyDriveIsOnePoll) {
    openDrive(vendorDrive(1, Transport::Ata));
    EXPECT_FALSE(engine->SmartCheckStatus(5, 60));
    EXPECT_EQ(logText(), readyStatus());
    const std::vector<Wire> w = wire();
    // One poll writes the request line twice but sends one frame, so polls are counted on the wire
    // and not by log lines.
    ASSERT_EQ(shape(w), "S");
    EXPECT_EQ(w[0].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_EQ(w[0].timeout, 5u);
    EXPECT_TRUE(recorder.Codes().empty());
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(SmartCheckStatusTest, TheTimeOutIsTruncatedToWholeSeconds) {
    openDrive(vendorDrive(1, Transport::Ata));
    EXPECT_FALSE(engine->SmartCheckStatus(7.9, 60));
    ASSERT_EQ(wire().size(), 1u);
    EXPECT_EQ(wire()[0].timeout, 7u);
    EXPECT_EQ(engine->command.timeoutSeconds, 7);
}

TEST_F(SmartCheckStatusTest, ZeroPollsIsExhaustedWithoutACommand) {
    openDrive(vendorDrive(1, Transport::Ata));
    EXPECT_TRUE(engine->SmartCheckStatus(5, 0));
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine + kExhausted + kExit);
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

TEST_F(SmartCheckStatusTest, FormatVersion2FailsAfterTheFirstPoll) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    d.extra["sct_status_version"] = "2";
    openDrive(d);
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    // The logged state is 0, as for a ready drive, so the format version alone causes the failure.
    // It ends the loop without a pause and without the exhausted line.
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine + pollLines(0) + kExit);
    EXPECT_EQ(wire().size(), 1u);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(SmartCheckStatusTest, BusyInAll60PollsIsExhaustedAfter30Seconds) {
    openDrive(vendorDrive(1, Transport::Ata));
    drive->setSctBusyPolls(1000);
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    const std::vector<Wire> w = wire();
    EXPECT_EQ(shape(w), std::string(60, 'S'));
    // Each busy poll is followed by a pause, the last one included: 60 pauses of 500 ms, not 59,
    // which makes 30000 ms.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(60, 500));
    EXPECT_EQ(clock.totalSleptMs(), 30000u);
    QString expected = QString(kEnter) + kTransportLine;
    for (int i = 0; i < 60; ++i)
        expected += pollLines(5);
    expected += QString(kExhausted) + kExit;
    EXPECT_EQ(logText(), expected);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed})) << "sent once";
}

TEST_F(SmartCheckStatusTest, BusyForThreePollsThenReady) {
    openDrive(vendorDrive(1, Transport::Ata));
    drive->setSctBusyPolls(3);
    EXPECT_FALSE(engine->SmartCheckStatus(5, 60));
    EXPECT_EQ(shape(wire()), "SSSS");
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{500, 500, 500}));
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine + pollLines(5) + pollLines(5) +
                             pollLines(5) + pollLines(0) + kExit);
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(SmartCheckStatusTest, BusyLongerThanThePollsAllowFails) {
    openDrive(vendorDrive(1, Transport::Ata));
    drive->setSctBusyPolls(3);
    // Three busy polls use up the limit of 3. A fourth would find the drive ready, as in the test
    // above, but it is not sent.
    EXPECT_TRUE(engine->SmartCheckStatus(5, 3));
    EXPECT_EQ(shape(wire()), "SSS");
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{500, 500, 500}));
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

TEST_F(SmartCheckStatusTest, AFailingFirstReadShowsZerosAndFails) {
    openDrive(vendorDrive(1, Transport::Ata));
    drive->setSctBusyPolls(2); // the failed read cannot see it
    FaultMatch match;
    match.ataCommand = 0xB0;
    match.ataFeature = 0xD5;
    Fault fault;
    fault.kind = Fault::FailRequest;
    fault.windowsError = 1117;
    fault.remaining = 1;
    drive->addFault(match, fault);
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    // 1117 in base 15 is 4e7.
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine + kRequest +
                             "DriveCommand failed: errorcode4e7\r\n" + kRequest + stateLine(0) +
                             kExit);
    EXPECT_EQ(wire().size(), 1u) << "no second poll";
    EXPECT_EQ(engine->command.lastResult, 1117);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(SmartCheckStatusTest, AFailedReadWhileBusyPausesAndStops) {
    // A drive that answers garbage: byte 0 is not 3 and byte 10 not 0.
    openDrive(vendorDrive(1, Transport::Ata));
    faultNextLogRead(Fault::Garbage);
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    ASSERT_EQ(wire().size(), 1u);
    // The expected log line is built from the bytes the drive returned. The two ASSERT_NE checks
    // hold the precondition: a wrong version and a state that looks busy.
    const Bytes garbage = wire()[0].returned;
    ASSERT_EQ(garbage.size(), 512u);
    ASSERT_NE(garbage[0], 3);
    ASSERT_NE(garbage[10], 0);
    EXPECT_EQ(logText(), QString(kEnter) + kTransportLine +
                             pollLines(garbage[10], garbage[17], garbage[16]) + kExit);
    // A nonzero state pauses even though the wrong version then ends the loop; the version 2 test
    // has state 0 and no pause.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{500}));
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

TEST_F(SmartCheckStatusTest, TheLastActionCodeIsLoggedHighByteFirst) {
    openDrive(vendorDrive(1, Transport::Ata));
    // A flash identification request, sent as the probe sends it.
    uint8_t taskFile[16] = {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x02, 0xC0};
    uint8_t buffer[512] = {};
    ASSERT_EQ(engine->commands.DriveCommandAta(engine->driveHandle, taskFile, 10, 1, buffer, 1), 0);
    EXPECT_FALSE(engine->SmartCheckStatus(5, 60));
    const QString text = logText();
    // The last two bytes set in the task file are 02h and C0h, low byte first; the log turns them
    // round to 192.2. Only the end of the text is compared, so earlier lines do not matter.
    EXPECT_TRUE(text.endsWith(stateLine(0, 192, 2) + kExit)) << text.toStdString();
}

TEST_F(SmartCheckStatusTest, TransportUnknownFailsWithoutACommand) {
    openDrive(vendorDrive(1, Transport::Unknown));
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    // This port driver gives no transport line.
    EXPECT_EQ(logText(), QString(kEnter) + pollLines(0) + kExit);
    // The log looks like a poll of a ready drive although no frame was sent, so its zeros are not
    // an answer from the drive.
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

TEST_F(SmartCheckStatusTest, NoOpenDriveFailsWithoutAPoll) {
    EXPECT_TRUE(engine->SmartCheckStatus(5, 60));
    EXPECT_EQ(logText(), QString(kEnter) + kNoDriveTransportLines + kExit);
    // No drive was added, so the fixture's drive pointer is null and wire() cannot be used; the
    // backend's own list is checked instead.
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

class SmartEnableTest : public SctEngineTest {};

TEST_F(SmartEnableTest, WithAnOpenDriveSucceedsAndSendsNothing) {
    openDrive(vendorDrive(1, Transport::Ata));
    EXPECT_FALSE(engine->SmartEnable());
    EXPECT_EQ(logText(), QString("SmartEnable Enter\r\nSmartEnable Exit\r\n\r\n"));
    EXPECT_TRUE(drive->requests().empty());
    // SMART ENABLE OPERATIONS is left in the command area, unsent.
    const uint8_t expected[8] = {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00};
    EXPECT_EQ(Bytes(engine->command.taskFile, engine->command.taskFile + 8),
              Bytes(expected, expected + 8));
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(SmartEnableTest, WithoutAnOpenDriveFailsAfterBothLines) {
    EXPECT_TRUE(engine->SmartEnable());
    // The log is the same as for a success; only the return value tells the two apart.
    EXPECT_EQ(logText(), QString("SmartEnable Enter\r\nSmartEnable Exit\r\n\r\n"));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(SmartEnableTest, AfterTheDriveIsClosedFailsAgain) {
    openDrive(vendorDrive(1, Transport::Scsi));
    EXPECT_FALSE(engine->SmartEnable());
    engine->CloseDrive();
    // The result follows the handle at the time of the call: an earlier success does not count
    // once the drive is closed.
    EXPECT_TRUE(engine->SmartEnable());
}

} // namespace
