// The ATA security feature set of the simulated drives, on the wire:
// SECURITY ERASE PREPARE and UNIT against the state of IDENTIFY word 128,
// the erase's effect on the user data, its time on the platform clock, the
// unlock that Sorvik-platform drives ask for, and the Zentria platform's
// readiness check FEh/03h.
#include "test_simulated_fixed_fixture.h"
#include "test_simulated_sct_fixture.h"

namespace {

using namespace simtest;

constexpr uint8_t kPrepare = 0xF3, kUnit = 0xF4, kVendor = 0xFE;
constexpr uint8_t kAbort = 0x04;
// Bit 0 of the control word picks the master password and bit 1 the enhanced erase. 0x0001 is thus
// a normal erase by master password, 0x0003 an enhanced one, and 0x0000 a normal one by user
// password.
constexpr uint16_t kNormalMaster = 0x0001, kEnhancedMaster = 0x0003;

// The erase sector: the control word, then the password (empty unless given).
Bytes eraseSector(uint16_t controlWord, const std::string& password = "") {
    Bytes s(512, 0);
    // The control word goes low byte first. The password follows from byte 2 and stays zero-filled
    // behind its end, so an empty password is all zeros. The copy has no length check of its own.
    s[0] = controlWord & 0xFF;
    s[1] = controlWord >> 8;
    std::copy(password.begin(), password.end(), s.begin() + 2);
    return s;
}

bool allZero(const Bytes& b) {
    // An empty buffer counts as all zero too, so a check of the user data means something only
    // while that data has a size.
    return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; });
}

// Word 128 lies at bytes 256 and 257, low byte first. at() throws when the IDENTIFY data is too
// short, instead of reading past its end.
uint16_t word128(const Bytes& identify) {
    return static_cast<uint16_t>(identify.at(256) | identify.at(257) << 8);
}

// A drive as a description gives it: IDENTIFY word 128 its security state at
// power-on, word 89 its normal erase time.
simulated::DriveDescription withSecurity(simulated::DriveDescription d, uint16_t word128,
                                         uint16_t word89 = 0) {
    // Replaces the whole IDENTIFY data of the description given. The platform and vendor settings
    // in the other fields stay as they were.
    d.identify = simulated::IdentifyBuilder()
                     .model("SIM SECURITY DRIVE")
                     .serial("SEC000" + std::to_string(d.driveNumber))
                     .firmware("S1.00")
                     .sectors(234441648)
                     .word(128, word128)
                     .word(89, word89)
                     .build();
    return d;
}

class SimulatedSecurity : public SimulatedSct {
protected:
    // Adds the drive and makes it the one the helpers talk to.
    void use(const simulated::DriveDescription& d) {
        // The snapshot has to follow addAndOpen and come before any command, because untouched()
        // compares the drive with it later.
        addAndOpen(d);
        pattern = drive->userData();
    }
    // A drive of another maker: no vendor functions, no unlock to ask for.
    void usePlain(uint16_t security, uint16_t word89 = 0) {
        use(withSecurity(sampleDrive(1), security, word89));
    }

    // The registers stand in the order features, count, LBA low, mid, high, device, command, so
    // the command code alone is set. PREPARE carries no data.
    Outcome prepare() { return sendAtaOut(h, {0, 0, 0, 0, 0, 0, kPrepare}, {}, 10); }
    // The timeout is in seconds. The default of 10 is enough for an erase without a reported time,
    // which takes 2 seconds on the clock.
    Outcome unit(const Bytes& sector, ULONG timeout = 10) {
        return sendAtaOut(h, {0, 0, 0, 0, 0, 0, kUnit}, sector, timeout);
    }
    // The same two commands as above, sent inside a SAT pass-through CDB. A refusal then shows in
    // scsiStatus and not in the error register.
    Outcome prepareScsi() {
        return sendScsi(h, sat16(kPioOutByte1, kPioOutByte2, {0, 0, 0, 0, 0, 0, kPrepare}),
                        SCSI_IOCTL_DATA_OUT, {});
    }
    Outcome unitScsi(const Bytes& sector) {
        return sendScsi(h, sat16(kPioOutByte1, kPioOutByte2, {0, 0, 0, 0, 0, 0, kUnit}),
                        SCSI_IOCTL_DATA_OUT, sector);
    }
    // Features 03h with command FEh, read as one 512-byte sector by PIO.
    Outcome readiness() {
        return sendScsi(h, sat16(kPioInByte1, kPioInByte2, {0x03, 0, 0, 0, 0, 0, kVendor}),
                        SCSI_IOCTL_DATA_IN, {}, 512);
    }
    // Asks the drive again instead of looking at the description, so a change of state after
    // power-on is seen. A drive that changes word 128 must also renew the checksum.
    uint16_t reportedSecurity() {
        const Bytes id = identifyOf(h);
        EXPECT_TRUE(checksumHolds(id)) << "word 255 still checks";
        return word128(id);
    }

    // The two are not opposites: a drive erased in part is neither erased nor untouched. That is
    // why the state test checks both.
    bool erased() const { return allZero(drive->userData()); }
    bool untouched() const { return drive->userData() == pattern; }

    Bytes pattern;
};

TEST_F(SimulatedSecurity, TheUserDataHoldsAPatternUntilAnErase) {
    usePlain(0x0001);
    // The simulated drive keeps 8 sectors of 512 bytes as its user data.
    EXPECT_EQ(pattern.size(), 8u * 512);
    // No byte of the pattern may be zero, because zero is the mark of an erase; otherwise erased
    // data could not be told from data that was there before.
    EXPECT_FALSE(std::any_of(pattern.begin(), pattern.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_NE(slice(pattern, 0, 512), slice(pattern, 512, 512)) << "each sector its own";

    const Outcome p = prepare();
    ASSERT_TRUE(p.answer.ok);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.status, 0x50);
    const Outcome u = unit(eraseSector(kNormalMaster));
    ASSERT_TRUE(u.answer.ok);
    EXPECT_EQ(u.error, 0);
    EXPECT_EQ(u.status, 0x50);
    EXPECT_TRUE(erased());
    // Erasing must not switch security on or change any other bit of word 128.
    EXPECT_EQ(reportedSecurity(), 0x0001) << "still supported, not enabled";
}

TEST_F(SimulatedSecurity, UnitWithoutPrepareIsAbortedAndEachUnitUsesItsPrepareUp) {
    usePlain(0x0001);
    Outcome u = unit(eraseSector(kNormalMaster));
    ASSERT_TRUE(u.answer.ok) << "the request goes through; the drive refuses";
    EXPECT_EQ(u.error, kAbort);
    EXPECT_EQ(u.status, 0x41);
    EXPECT_TRUE(untouched());

    ASSERT_EQ(prepare().error, 0);
    // A UNIT the drive refuses (a password it does not have) still ends the PREPARE.
    EXPECT_EQ(unit(eraseSector(kNormalMaster, "secret")).error, kAbort);
    // Right in every respect but the missing PREPARE: the refused UNIT before it has used that up.
    // The data must still be whole after both.
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort) << "no PREPARE left";
    EXPECT_TRUE(untouched());
}

struct StateCase {
    const char* label;
    // Bits of word 128: 0 supported, 1 enabled, 2 locked, 3 frozen, 4 count expired, 5 enhanced
    // erase supported. 0x000B is thus 8 + 2 + 1: frozen, enabled and supported.
    uint16_t word128;
    uint16_t controlWord;
    // The expected error register, 0 for success. PREPARE is refused just for a drive that is
    // frozen or lacks the feature set; the enabled, locked and expired drives accept it and refuse
    // the UNIT.
    uint8_t prepareError;
    uint8_t unitError;
    bool erases;
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.label;
}

// clang-format off
const StateCase kStateCases[] = {
    {"supported",                 0x0001, kNormalMaster,   0,      0,      true},
    {"user password",             0x0001, 0x0000,          0,      0,      true},
    {"not supported",             0x0000, kNormalMaster,   kAbort, kAbort, false},
    {"frozen",                    0x0009, kNormalMaster,   kAbort, kAbort, false},
    {"frozen and enabled",        0x000B, kNormalMaster,   kAbort, kAbort, false},
    {"enabled",                   0x0003, kNormalMaster,   0,      kAbort, false},
    {"locked",                    0x0007, kNormalMaster,   0,      kAbort, false},
    {"count expired",             0x0011, kNormalMaster,   0,      kAbort, false},
    {"enhanced offered",          0x0021, kEnhancedMaster, 0,      0,      true},
    {"enhanced not offered",      0x0001, kEnhancedMaster, 0,      kAbort, false},
};
// clang-format on

class SimulatedSecurityState : public SimulatedSecurity,
                               public ::testing::WithParamInterface<StateCase> {};

TEST_P(SimulatedSecurityState, PrepareAndUnitFollowWord128) {
    const StateCase& c = GetParam();
    usePlain(c.word128);
    EXPECT_EQ(reportedSecurity(), c.word128) << "IDENTIFY reports the power-on state";

    const Outcome p = prepare();
    ASSERT_TRUE(p.answer.ok);
    EXPECT_EQ(p.error, c.prepareError);
    // Sent even when PREPARE was refused, to show that a host which ignores that refusal still
    // erases nothing.
    const Outcome u = unit(eraseSector(c.controlWord));
    ASSERT_TRUE(u.answer.ok);
    EXPECT_EQ(u.error, c.unitError);
    // ERR is bit 0 of the status register and must agree with the error register, as a host may
    // look at either one.
    EXPECT_EQ((u.status & 0x01) != 0, c.unitError != 0) << "ERR with every refusal";
    EXPECT_EQ(erased(), c.erases);
    EXPECT_EQ(untouched(), !c.erases);
}

// No name generator is given, so GoogleTest numbers the cases; the labels contain spaces and could
// not serve as names.
INSTANTIATE_TEST_SUITE_P(Word128, SimulatedSecurityState, ::testing::ValuesIn(kStateCases));

TEST_F(SimulatedSecurity, FiveWrongPasswordsExpireTheCounterInWord128) {
    usePlain(0x0001);
    for (int i = 0; i < 4; ++i) {
        // A PREPARE is needed for every try, since each UNIT uses it up. Without it the UNIT would
        // be refused before its password counted.
        ASSERT_EQ(prepare().error, 0);
        EXPECT_EQ(unit(eraseSector(kNormalMaster, "guess")).error, kAbort);
    }
    EXPECT_EQ(reportedSecurity(), 0x0001) << "four wrong passwords";
    ASSERT_EQ(prepare().error, 0);
    EXPECT_EQ(unit(eraseSector(kNormalMaster, "guess")).error, kAbort);
    // 0x0001 with bit 4, count expired, added gives 0x0011.
    EXPECT_EQ(reportedSecurity(), 0x0011) << "the fifth expires the counter";

    // From now on not even the right (empty) password erases.
    ASSERT_EQ(prepare().error, 0);
    // Prepared and with the password that erases a fresh drive, so the expired counter is the
    // reason for this refusal.
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort);
    EXPECT_TRUE(untouched());
}

TEST_F(SimulatedSecurity, AnEnabledDriveCountsTheEmptyPasswordAsWrong) {
    usePlain(0x0003);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(prepare().error, 0);
        // The same sector erases a drive whose security is not enabled. Here it is a wrong
        // password and counts like any other.
        ASSERT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort);
    }
    // Supported, enabled and count expired: 0x0001 + 0x0002 + 0x0010 = 0x0013.
    EXPECT_EQ(reportedSecurity(), 0x0013);
}

TEST_F(SimulatedSecurity, SorvikPlatformDrivesEraseOnlyAfterTheDiagnosticUnlock) {
    use(withSecurity(vendorDrive(2), 0x0001));
    ASSERT_EQ(prepare().error, 0);
    // PREPARE went through, so the UNIT is refused for want of the unlock and not for the order of
    // commands.
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort) << "locked vendor functions";
    EXPECT_TRUE(untouched());

    unlock();
    // The refused UNIT has used up the first PREPARE, and the unlock does not bring it back; a
    // second one is needed.
    ASSERT_EQ(prepare().error, 0);
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, 0);
    EXPECT_TRUE(erased());
}

TEST_F(SimulatedSecurity, ADeviceResetEndsTheUnlockAndThePrepare) {
    use(withSecurity(vendorDrive(2), 0x0001));
    unlock();
    ASSERT_EQ(prepare().error, 0);
    ASSERT_EQ(sendAtaOut(h, {0, 0, 0, 0, 0, 0, kDeviceReset}, {}, 10).status, 0x50)
        << "the reset signature: ERR clear";
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort) << "the PREPARE is gone";
    // A new PREPARE takes away the first reason for a refusal, so the next UNIT can fail only for
    // the lost unlock. Without this step the two effects of the reset could not be told apart.
    ASSERT_EQ(prepare().error, 0);
    EXPECT_EQ(unit(eraseSector(kNormalMaster)).error, kAbort) << "and so is the unlock";
    EXPECT_TRUE(untouched());
}

TEST_F(SimulatedSecurity, ZentriaPlatformDrivesEraseWithoutTheUnlock) {
    simulated::DriveDescription d = withSecurity(sampleDrive(3), 0x0001);
    // This setting alone makes the sample drive one of that platform; it must be in place before
    // use() adds the drive.
    d.extra["platform"] = "zentria";
    use(d);
    ASSERT_EQ(prepareScsi().scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(unitScsi(eraseSector(kNormalMaster)).scsiStatus, SCSISTAT_GOOD);
    EXPECT_TRUE(erased());
}

TEST_F(SimulatedSecurity, ARefusalOnASatFrameIsCheckCondition) {
    // 0x0009 is supported and frozen, a state in which PREPARE and UNIT are both refused.
    usePlain(0x0009);
    const Outcome p = prepareScsi();
    ASSERT_TRUE(p.answer.ok) << "the request itself succeeds";
    EXPECT_EQ(p.scsiStatus, SCSISTAT_CHECK_CONDITION);
    const Outcome u = unitScsi(eraseSector(kNormalMaster));
    ASSERT_TRUE(u.answer.ok);
    EXPECT_EQ(u.scsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_TRUE(untouched());
}

TEST_F(SimulatedSecurity, TheZentriaReadinessCheckAnswersWithTheSecurityWord) {
    simulated::DriveDescription d = withSecurity(sampleDrive(3), 0x0021);
    d.extra["platform"] = "zentria";
    use(d);
    const Outcome r = readiness();
    ASSERT_TRUE(r.answer.ok);
    ASSERT_EQ(r.scsiStatus, SCSISTAT_GOOD);
    ASSERT_EQ(r.data.size(), 512u);
    // Word 128 comes back low byte first: 0x0021 gives 0x21 and then 0x00. The remaining 510 bytes
    // are zero.
    EXPECT_EQ(r.data[0], 0x21);
    EXPECT_EQ(r.data[1], 0x00);
    EXPECT_TRUE(allZero(slice(r.data, 2, 510)));
}

struct ReadinessCase {
    const char* label;
    const char* platform; // "" for none
    uint16_t word128;
    bool answers;
};

void PrintTo(const ReadinessCase& c, std::ostream* os) {
    *os << c.label;
}

class SimulatedReadiness : public SimulatedSecurity,
                           public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(SimulatedReadiness, OnlyAZentriaDriveThatIsNotFrozenAnswers) {
    const ReadinessCase& c = GetParam();
    simulated::DriveDescription d = withSecurity(sampleDrive(4), c.word128);
    // For an empty text the key is left out altogether, which is not the same as setting it to "".
    if (*c.platform)
        d.extra["platform"] = c.platform;
    use(d);
    // A missing answer is a CHECK CONDITION, whether the drive is frozen or does not know the
    // command.
    EXPECT_EQ(readiness().scsiStatus, c.answers ? SCSISTAT_GOOD : SCSISTAT_CHECK_CONDITION);
}

INSTANTIATE_TEST_SUITE_P(Drives, SimulatedReadiness,
                         ::testing::Values(ReadinessCase{"zentria", "zentria", 0x0001, true},
                                           ReadinessCase{"zentria frozen", "zentria", 0x0009,
                                                         false},
                                           ReadinessCase{"sorvik", "sorvik", 0x0001, false},
                                           ReadinessCase{"other maker", "", 0x0001, false}),
                         [](const ::testing::TestParamInfo<ReadinessCase>& info) {
                             // Test names may not contain spaces, so "zentria frozen" becomes
                             // "zentria_frozen".
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The erase's time: word 89 in units of 2 minutes, on the platform clock.
TEST_F(SimulatedSecurity, TheEraseTakesWord89sTimeOnTheClock) {
    struct TimeCase {
        uint16_t word89;
        // Expected sleep in milliseconds. 0x00FF is 255 * 2 = 510 minutes, or 30600000 ms. In
        // 0x8003 bit 15 marks the extended form and the lower bits give 3, so 6 minutes or 360000
        // ms.
        uint32_t ms;
    };
    const TimeCase cases[] = {
        {0x0000, 2000},     // not reported: an SSD's block erase
        {0x0001, 120000},   // 2 minutes
        {0x00FF, 30600000}, // the short form's largest value: 510 minutes
        {0x8003, 360000},   // the extended form: 3 units
    };
    // Every case gets a drive number of its own, because the drives of the earlier cases were
    // added to the same backend.
    int n = 10;
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.word89);
        use(withSecurity(sampleDrive(n++), 0x0001, c.word89));
        ASSERT_EQ(prepare().error, 0);
        // Cleared after PREPARE and right before UNIT, so that the list holds the erase's sleep
        // and nothing from the setup.
        clock.clearSleeps();
        // 40000 seconds exceeds the longest case of 30600 seconds; with the default of 10 the
        // longer erases would time out.
        const Outcome u = unit(eraseSector(kNormalMaster), 40000);
        ASSERT_TRUE(u.answer.ok);
        EXPECT_EQ(u.error, 0);
        // Compares the whole list, so the erase has to be one single sleep of the right length.
        EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{c.ms});
        EXPECT_TRUE(erased());
    }
}

TEST_F(SimulatedSecurity, AnEraseLongerThanTheFrameTimeOutFailsAndErasesNothing) {
    usePlain(0x0001, 0x0001); // 2 minutes
    ASSERT_EQ(prepare().error, 0);
    clock.clearSleeps();
    const Outcome u = unit(eraseSector(kNormalMaster), 10);
    EXPECT_FALSE(u.answer.ok);
    // The request itself fails here, unlike a refusal by the drive, where the request succeeds and
    // the registers carry the error.
    EXPECT_EQ(u.answer.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    // The wait ends at the 10 seconds of the frame, 10000 ms, and not after the 120000 ms the
    // erase would take.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{10000}) << "the port driver waited";
    EXPECT_TRUE(untouched());
}

TEST_F(SimulatedSecurity, ARefusedEraseTakesNoTime) {
    usePlain(0x0001, 0x0001);
    clock.clearSleeps();
    EXPECT_EQ(unit(eraseSector(kNormalMaster), 10).error, kAbort) << "not prepared";
    // Word 89 promises 2 minutes, but the refusal comes before any waiting.
    EXPECT_TRUE(clock.sleeps().empty());
}

} // namespace
