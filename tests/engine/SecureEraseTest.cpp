// The secure erase of variant 0 (drives that are not Zentria-platform
// drives): the unlock, the pause and the security word, up to three
// attempts; PREPARE and UNIT with their ERROR lines in base 25; and the
// drive's data erased exactly when the step reports success.
#include "SecureEraseTest.h"

using namespace erasetest;

namespace {

// Runs whole erases through the engine's worker and checks what the step reported against what
// reached the simulated drive. A test lists a drive, then plants its faults or durations, then
// calls erase, which returns true even when the erase itself fails. The outcome is therefore read
// from the status codes, the log lines, the message boxes, the frames and the drive's data. Codes
// and data are checked together, so a success code without an erase, or an erase behind a failure
// code, would be noticed.
const QStringList kErasedLines = {"SecureErase Enter", "SecureErase sending erase prep command",
                                  "SecureErase sending erase unit command", "SecureErase Exit"};

// "K" key write, "A" answer read, "S" status read of the SCT frame, then the
// letters of commandShape for the rest.
std::string fullShape(const std::vector<Wire>& wires) {
    std::string s;
    for (const Wire& w : wires) {
        // The SCT accesses share one command byte, so shape, given a list of one, tells them apart
        // by feature and log address.
        if (w.command == kSctCommand)
            s += shape({w});
        else
            s += w.command == kIdentifyCommand  ? 'I'
                 : w.command == kPrepareCommand ? 'P'
                 : w.command == kUnitCommand    ? 'U'
                                                : '?';
    }
    return s;
}

// The data sector expected with UNIT: the control word low byte first, then zeros for an empty
// password. Bit 0 selects the master password and bit 1 the enhanced erase, so 0x0001 gives the
// bytes 01 00 and means a normal erase with the master password.
Bytes eraseSector(uint16_t controlWord) {
    Bytes s(512, 0);
    s[0] = controlWord & 0xFF;
    s[1] = controlWord >> 8;
    return s;
}

// The command block starts at byte 28 of a SCSI pass-through frame, the same offset decode uses.
// The result has no meaning for an ATA frame, which keeps its task file elsewhere.
Bytes cdbOf(const RecordedRequest& r) {
    return slice(r.input, 28, 16);
}

TEST_F(SecureEraseTest, AnAtaDriveIsUnlockedCheckedAndErased) {
    listDrive(eraseDrive(0, Transport::Ata));
    ASSERT_TRUE(erase(false));

    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    expectCodesFromTheWorker();
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(dataErased());

    // The unlock's exchange, then IDENTIFY, PREPARE and UNIT.
    EXPECT_EQ(fullShape(wire()), "KSASKSIPU");
    EXPECT_EQ(eraseLines(), kErasedLines);
    EXPECT_EQ(linesStartingWith("DiagUnlock Enter").size(), 1);
    EXPECT_EQ(linesStartingWith("SmartEnable Enter").size(), 1);
    // The pause after the unlock, then the drive's own erase time.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{3000, 2000}));

    const std::vector<Wire> prepare = commandsOf(kPrepareCommand);
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(prepare[0].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_EQ(prepare[0].timeout, 10u);
    EXPECT_TRUE(prepare[0].data.empty()) << "PREPARE has no data";
    const std::vector<Wire> unit = commandsOf(kUnitCommand);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].timeout, 24u * 3600) << "the drive reports no erase time: a day";
    EXPECT_EQ(unit[0].data, eraseSector(0x0001)) << "normal erase, master, empty password";
    EXPECT_EQ(engine->driveHandle, INVALID_HANDLE_VALUE) << "closed at the end";
}

TEST_F(SecureEraseTest, AScsiDriveGetsTheSatBlocks) {
    listDrive(eraseDrive(0, Transport::Scsi));
    ASSERT_TRUE(erase(false));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    EXPECT_TRUE(dataErased());
    EXPECT_EQ(fullShape(wire()), "KAKIPU") << "SCSI status polls return at once";
    EXPECT_EQ(eraseLines(), kErasedLines);

    const std::vector<RecordedRequest> prepare = requestsOf(kPrepareCommand);
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(prepare[0].code, IOCTL_SCSI_PASS_THROUGH);
    // 85h is the 16-byte ATA PASS-THROUGH command of SAT, with the ATA command in byte 14. The
    // blocks of PREPARE and UNIT differ in that byte alone, F3h against F4h.
    EXPECT_EQ(cdbOf(prepare[0]), (Bytes{0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0xF3, 0x00}));
    // The sector of a SCSI frame starts at byte 44, so an input of exactly 44 bytes carries none.
    EXPECT_EQ(prepare[0].input.size(), 44u) << "PREPARE sends the header only";
    const std::vector<RecordedRequest> unit = requestsOf(kUnitCommand);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(cdbOf(unit[0]), (Bytes{0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0xF4, 0x00}));
    EXPECT_EQ(slice(unit[0].input, 44, 512), eraseSector(0x0001));
    const std::vector<RecordedRequest> identify = requestsOf(kIdentifyCommand);
    ASSERT_EQ(identify.size(), 1u);
    // IDENTIFY reads, so byte 1 holds the data-in protocol (08h, not 0Ah), byte 2 adds the
    // from-device bit (0Eh, not 06h) and byte 6 asks for one sector.
    EXPECT_EQ(cdbOf(identify[0]), (Bytes{0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}));
}

// ---- The security word ------------------------------------------------------

struct WordCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    // Word 128 of the IDENTIFY data, the security status: bit 0 supported, bit 1 enabled, bit 3
    // frozen.
    uint16_t word128;
    const char* line;    // the line of each refused attempt; null: erased
    const char* message; // the box after the third attempt
};

// googletest finds this by the argument's type and prints the label instead of the raw bytes of
// the struct.
void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.label;
}

class SecurityWordTest : public SecureEraseTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(SecurityWordTest, TheWordDecidesInItsOrder) {
    const WordCase& c = GetParam();
    listDrive(eraseDrive(0, Transport::Ata, "sorvik", c.word128));
    ASSERT_TRUE(erase(false));
    EXPECT_FALSE(engine->IsBusy());
    expectCodesFromTheWorker();

    if (!c.line) {
        EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
        EXPECT_EQ(commandShape(), "IPU");
        EXPECT_EQ(eraseLines(), kErasedLines);
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(dataErased());
        return;
    }
    // A refusal by the security word sends no code for its attempt. The one StatusEraseFailed
    // comes at the end, unlike failed unlocks, which send one each.
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_EQ(commandShape(), "III") << "three attempts, nothing erased";
    EXPECT_EQ(linesStartingWith("DiagUnlock Enter").size(), 3);
    // The line is logged at each attempt, but the box below is shown once, after the third.
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", c.line, c.line, c.line, "SecureErase Exit"}));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, c.message}}));
    // Each attempt unlocks again and pauses 3000 ms before it reads the word. No erase time
    // follows, because no UNIT was sent.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{3000, 3000, 3000}));
    EXPECT_TRUE(dataUntouched());
}

// 0x0009 is bits 3 and 0, and 0x0003 is bits 1 and 0. 0x000B has all three, so its line shows
// which test comes first. Log lines have two spaces after the full stop and boxes one; both are
// compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Word128, SecurityWordTest,
    ::testing::Values(WordCase{"supported", 0x0001, nullptr, nullptr},
                      WordCase{"no_support", 0x0000, "SecureErase - drive has no security support",
                               "Drive has no security support"},
                      WordCase{"frozen", 0x0009, "SecureErase - Drive Frozen.  Cannot be erased",
                               "Drive Frozen. Cannot be erased"},
                      // Frozen is tested before enabled.
                      WordCase{"frozen_and_enabled", 0x000B,
                               "SecureErase - Drive Frozen.  Cannot be erased",
                               "Drive Frozen. Cannot be erased"},
                      WordCase{"enabled", 0x0003,
                               "SecureErase - Drive is Locked.  Cannot be erased",
                               "Drive is Locked. Cannot be erased"}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.label); });

// ---- The attempts -------------------------------------------------------------

Fault keySectorWritesFail(int times) {
    // Says only how and how often a request fails; the FaultMatch passed with it to addFault picks
    // the request. A count of 2 is used up by two key writes, while -1 keeps the fault in place
    // for all the attempts.
    Fault f;
    f.kind = Fault::FailRequest;
    f.remaining = times;
    return f;
}

TEST_F(SecureEraseTest, TwoFailedUnlocksThenAnErase) {
    listDrive(eraseDrive(0, Transport::Ata));
    FaultMatch keyWrite;
    keyWrite.ataCommand = kSctCommand;
    // The feature is needed to pick out the key write, since status and answer reads use the same
    // command byte.
    keyWrite.ataFeature = 0xD6;
    drive->addFault(keyWrite, keySectorWritesFail(2));
    ASSERT_TRUE(erase(false));

    // "Secure Erase failed" twice on the status line, then "complete".
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed, StatusEraseFailed,
                                              StatusEraseComplete}));
    expectCodesFromTheWorker();
    EXPECT_EQ(linesStartingWith("DiagUnlock Enter").size(), 3);
    // No pause after a failed unlock: only the third is followed by one.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{3000, 2000}));
    EXPECT_EQ(commandShape(), "IPU");
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(dataErased());
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(SecureEraseTest, ThreeFailedUnlocksEndWithTheUnlockMessage) {
    listDrive(eraseDrive(0, Transport::Ata));
    FaultMatch keyWrite;
    keyWrite.ataCommand = kSctCommand;
    keyWrite.ataFeature = 0xD6;
    drive->addFault(keyWrite, keySectorWritesFail(-1));
    ASSERT_TRUE(erase(false));

    // Five codes: the start, one failure for each of the three unlocks, and a last one for the
    // step as a whole.
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed, StatusEraseFailed,
                                              StatusEraseFailed, StatusEraseFailed}));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "DiagUnlock Failed"}}));
    EXPECT_EQ(commandShape(), "") << "no IDENTIFY after a failed unlock";
    EXPECT_EQ(eraseLines(), (QStringList{"SecureErase Enter", "SecureErase Exit"}));
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_TRUE(dataUntouched());
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(SecureEraseTest, AFailedIdentifyReadCountsAsNoSecuritySupport) {
    listDrive(eraseDrive(0, Transport::Ata));
    // With every IDENTIFY failing, the engine has no security word to go by and treats the drive
    // as one without support. It refuses three times and does not erase on data it could not read.
    addFault(kIdentifyCommand, failedRequest());
    ASSERT_TRUE(erase(false));
    const char* line = "SecureErase - drive has no security support";
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", line, line, line, "SecureErase Exit"}));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "Drive has no security support"}}));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_EQ(commandShape(), "III");
    EXPECT_TRUE(dataUntouched());
}

TEST_F(SecureEraseTest, AnAttemptThatFailsOnlyOnceIsFollowedByTheErase) {
    listDrive(eraseDrive(0, Transport::Ata));
    addFault(kIdentifyCommand, failedRequest(1));
    ASSERT_TRUE(erase(false));
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", "SecureErase - drive has no security support",
                           "SecureErase sending erase prep command",
                           "SecureErase sending erase unit command", "SecureErase Exit"}));
    // Only a failed unlock sends a code during the attempts.
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    // Two unlocks succeeded, one in each attempt, so there are two pauses before the drive's erase
    // time of 2000 ms.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{3000, 3000, 2000}));
    EXPECT_TRUE(dataErased());
}

// ---- PREPARE and UNIT -----------------------------------------------------------

TEST_F(SecureEraseTest, PrepareWithError04hSendsNoUnit) {
    listDrive(eraseDrive(0, Transport::Ata));
    // Here the request itself succeeds and the drive reports an error in its register.
    // failedRequest is the other kind of failure, where Windows returns an error for the request,
    // and the engine logs the two differently.
    addFault(kPrepareCommand, errorRegister(0x04));
    ASSERT_TRUE(erase(false));
    // The digit 4 and the line end, then (after the transport query's own
    // line) the UNIT's line.
    EXPECT_TRUE(logText().contains(QString("SecureErase ERROR prep request failed: Error4\r\n") +
                                   kTransportLine + "SecureErase sending erase unit command\r\n"))
        << logText().toStdString();
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", "SecureErase sending erase prep command",
                           "SecureErase ERROR prep request failed: Error4",
                           "SecureErase sending erase unit command", "SecureErase Exit"}));
    // The log has the line about sending UNIT, but the drive got no such command. The frames, not
    // the log, show whether an erase was sent.
    EXPECT_EQ(commandShape(), "IP") << "no UNIT";
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(dataUntouched());
    EXPECT_FALSE(engine->IsBusy());
}

// A command that meets an error register, with the exact log line and the commandShape that
// follow. A refused PREPARE gives IP; a refused UNIT did reach the drive and gives IPU.
struct RegisterCase {
    uint8_t command;
    uint8_t error;
    const char* line;
    const char* shape;
};

// A uint8_t would be written to the stream as a character, so both values are widened to int
// first.
void PrintTo(const RegisterCase& c, std::ostream* os) {
    *os << std::hex << int(c.command) << " error " << int(c.error);
}

class ErrorRegisterLineTest : public SecureEraseTest,
                              public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(ErrorRegisterLineTest, TheRegisterIsWrittenInBase25) {
    const RegisterCase& c = GetParam();
    listDrive(eraseDrive(0, Transport::Ata));
    addFault(c.command, errorRegister(c.error));
    ASSERT_TRUE(erase(false));
    EXPECT_TRUE(eraseLines().contains(c.line)) << eraseLines().join("|").toStdString();
    EXPECT_EQ(commandShape(), c.shape);
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(dataUntouched());
}

// Digits above 9 are letters from a (10) to o (24). FFh is 255 = 10 * 25 + 5, written a5; 19h is
// 25, written 10; 18h is 24, the single digit o, which makes the line end in "Erroro".
INSTANTIATE_TEST_SUITE_P(
    Registers, ErrorRegisterLineTest,
    ::testing::Values(RegisterCase{kPrepareCommand, 0xFF,
                                   "SecureErase ERROR prep request failed: Errora5", "IP"},
                      RegisterCase{kUnitCommand, 0xFF,
                                   "SecureErase ERROR erase unit request failed: Errora5", "IPU"},
                      RegisterCase{kUnitCommand, 0x04,
                                   "SecureErase ERROR erase unit request failed: Error4", "IPU"},
                      RegisterCase{kUnitCommand, 0x19,
                                   "SecureErase ERROR erase unit request failed: Error10", "IPU"},
                      RegisterCase{kPrepareCommand, 0x18,
                                   "SecureErase ERROR prep request failed: Erroro", "IP"}));

TEST_F(SecureEraseTest, APrepareRequestThatFailsEndsTheEraseAtOnce) {
    listDrive(eraseDrive(0, Transport::Ata));
    addFault(kPrepareCommand, failedRequest());
    ASSERT_TRUE(erase(false));
    // A failed request is logged with its Windows error in decimal, 1117, and the step stops
    // there. An error register, as in the 04h test above, still lets the line about sending UNIT
    // be written.
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", "SecureErase sending erase prep command",
                           "SecureErase ERROR prep ioctl fail 1117", "SecureErase Exit"}));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(dataUntouched());
}

// Word 89 = 1 (two minutes) gives UNIT 2 + 5 minutes; this drive takes ten,
// past the time-out. The port driver gives the request up when the frame's
// time-out has passed (ERROR_SEM_TIMEOUT, 121): the erase fails with the
// command's line and StatusEraseFailed on every transport, and the data stays.
struct TimedOutCase {
    const char* label;
    Transport transport;
    // Goes with platform: true for zentria, false for sorvik.
    bool variant;
    const char* platform;
    DWORD code;
    std::vector<uint32_t> sleeps; // the pause after the unlock, then the time-out
};

void PrintTo(const TimedOutCase& c, std::ostream* os) {
    *os << c.label;
}

class TimedOutUnitTest : public SecureEraseTest,
                         public ::testing::WithParamInterface<TimedOutCase> {};

TEST_P(TimedOutUnitTest, AnEraseLongerThanTheTimeOutFailsAndLeavesTheData) {
    const TimedOutCase& c = GetParam();
    listDrive(eraseDrive(0, c.transport, c.platform, 0x0001, 0x0001));
    // The drive needs 600000 ms, but the frame allows 120 + 300 = 420 s. The request is given up
    // after 420000 ms, which is why that is the last sleep in each case.
    drive->setCommandDuration(kUnitCommand, -1, 10 * 60 * 1000);
    ASSERT_TRUE(erase(c.variant));
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", "SecureErase sending erase prep command",
                           "SecureErase sending erase unit command",
                           "SecureErase ERROR erase unit ioctl fail 121", "SecureErase Exit"}));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(clock.sleeps(), c.sleeps);
    const std::vector<RecordedRequest> unit = requestsOf(kUnitCommand);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].code, c.code);
    EXPECT_FALSE(unit[0].succeeded);
    EXPECT_EQ(unit[0].error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(decode(unit[0]).timeout, 420u);
    EXPECT_TRUE(dataUntouched());
    EXPECT_FALSE(engine->IsBusy());
}

// The variant 1 case lists the time-out as its only sleep: there is no 3000 ms pause before its
// erase.
INSTANTIATE_TEST_SUITE_P(
    Transports, TimedOutUnitTest,
    ::testing::Values(
        TimedOutCase{
            "ata", Transport::Ata, false, "sorvik", IOCTL_ATA_PASS_THROUGH, {3000, 420000}},
        TimedOutCase{
            "scsi", Transport::Scsi, false, "sorvik", IOCTL_SCSI_PASS_THROUGH, {3000, 420000}},
        TimedOutCase{
            "variant1_scsi", Transport::Scsi, true, "zentria", IOCTL_SCSI_PASS_THROUGH, {420000}}),
    [](const auto& info) { return std::string(info.param.label); });

// A drive that reports 4 minutes for its normal erase (word 89 = 2) gets them
// and a margin, on either transport: 240 + 300 s in the UNIT frame, where the
// fixed time-out (10 s ATA, 100 s SCSI) would have cut the erase off. The
// erase runs its 4 minutes on the virtual clock and leaves the drive erased,
// without a password, not locked.
struct ReportedTimeCase {
    const char* label;
    Transport transport;
    bool variant;
    const char* platform;
    uint16_t word128;
    DWORD code;
};

void PrintTo(const ReportedTimeCase& c, std::ostream* os) {
    *os << c.label;
}

class ReportedEraseTimeTest : public SecureEraseTest,
                              public ::testing::WithParamInterface<ReportedTimeCase> {};

TEST_P(ReportedEraseTimeTest, TheEraseGetsTheTimeTheDriveReports) {
    const ReportedTimeCase& c = GetParam();
    listDrive(eraseDrive(0, c.transport, c.platform, c.word128, 0x0002));
    ASSERT_TRUE(erase(c.variant));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    EXPECT_TRUE(dataErased());
    const std::vector<Wire> unit = commandsOf(kUnitCommand);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].code, c.code);
    EXPECT_EQ(unit[0].timeout, 540u);
    const std::vector<uint32_t> sleeps = clock.sleeps();
    ASSERT_FALSE(sleeps.empty());
    // Only the last sleep is compared, because the sleeps before it depend on the variant. The
    // ASSERT above keeps back() from being called on an empty list.
    EXPECT_EQ(sleeps.back(), 240000u) << "the erase's own four minutes";
    const simulated::Sector& id = drive->description().identify;
    // Word 128 starts at byte 2 * 128 = 256, low byte first. The mask 0x0006 covers bit 1,
    // enabled, and bit 2, locked; the supported bit 0 is left out of the check because it may stay
    // set.
    const uint16_t word128 = static_cast<uint16_t>(id[256] | id[257] << 8);
    EXPECT_EQ(word128 & 0x0006, 0) << "no password set, not locked";
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ReportedEraseTimeTest,
    ::testing::Values(
        ReportedTimeCase{"ata", Transport::Ata, false, "sorvik", 0x0001, IOCTL_ATA_PASS_THROUGH},
        ReportedTimeCase{"scsi", Transport::Scsi, false, "sorvik", 0x0001, IOCTL_SCSI_PASS_THROUGH},
        ReportedTimeCase{"variant1_ata", Transport::Ata, true, "zentria", 0x0001,
                         IOCTL_ATA_PASS_THROUGH}),
    [](const auto& info) { return std::string(info.param.label); });

// The drive refuses an enhanced erase it does not offer: the ERROR line of
// variant 0 on ATA, and no erase.
TEST_F(SecureEraseTest, AnEnhancedEraseTheDriveRefusesFails) {
    listDrive(eraseDrive(0, Transport::Ata));
    // Enhanced with the master password gives the control word 0x0003. This drive is listed
    // without bit 5 of word 128 (0x0020), which offers the enhanced erase. The engine sends UNIT
    // all the same, and the refusal is the drive's own, ERROR 04h.
    ASSERT_TRUE(erase(false, true, true));
    EXPECT_TRUE(eraseLines().contains("SecureErase ERROR erase unit request failed: Error4"));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(dataUntouched());
}

// ---- Before the drive -------------------------------------------------------------

TEST_F(SecureEraseTest, ADriveThatDoesNotOpenFailsWithoutClosing) {
    drive = &backend.addDrive(eraseDrive(1, Transport::Ata));
    // Record 0 names drive 5, which is not there.
    Publish({MakeRecord(5, "ERA0005", "5-a1-b2-c3 000000005")});
    // The record is published by hand so that it can name a drive other than the one added. The
    // engine must then be started here too, since a request before Start is refused with -1.
    engine->Start();
    ASSERT_TRUE(erase(false));
    EXPECT_EQ(eraseLines(),
              (QStringList{"SecureErase Enter", "SecureErase Open Failed", "SecureErase Exit"}));
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    expectCodesFromTheWorker();
    // Looks at the whole backend, so it also shows that drive 1, which does exist, was not used in
    // place of drive 5.
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(linesStartingWith("SmartEnable").empty());
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(SecureEraseTest, AnUnknownTransportFailsEveryUnlock) {
    listDrive(eraseDrive(0, Transport::Unknown));
    ASSERT_TRUE(erase(false));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "DiagUnlock Failed"}}));
    // The same five codes as for three failed key writes: an unlock that cannot send anything
    // counts as a failed one, and all three attempts are still made.
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed, StatusEraseFailed,
                                              StatusEraseFailed, StatusEraseFailed}));
    EXPECT_TRUE(wire().empty()) << "nothing reaches the drive";
    EXPECT_TRUE(dataUntouched());
    EXPECT_FALSE(engine->IsBusy());
}

} // namespace
