// The SCT state of a simulated drive seen directly: what a reset clears, the
// description's vendor facts and their errors, and the demo set's vendor data.
#include "platform/simulated/AtaCommandTable.h"
#include "platform/simulated/DriveCore.h"
#include "platform/simulated/SctFacts.h"
#include "platform/simulated/SctState.h"
#include "test_simulated_sct_fixture.h"

using namespace simtest;

namespace {

constexpr uint8_t kAbort = 0x04;

// Runs SMART READ LOG / WRITE LOG handlers on a bare drive state, the way
// the drive's dispatch does.
class SctStateTest : public ::testing::Test {
protected:
    SctStateTest() { drive.description = vendorDrive(0); }

    simulated::AtaExchange exchange(uint8_t feature, simulated::DataPhase phase, Bytes data) {
        simulated::AtaExchange x;
        x.in.features = feature;
        x.in.count = 1;
        x.in.lbaLow = kStatusLog;
        x.in.lbaMid = kSmartLbaMid;
        x.in.lbaHigh = kSmartLbaHigh;
        x.in.command = kSmart;
        x.phase = phase;
        x.data = std::move(data);
        return x;
    }
    uint8_t writeKey(const Bytes& sector) {
        simulated::AtaExchange x = exchange(kSmartWriteLog, simulated::DataPhase::Out, sector);
        simulated::smartWriteLog(drive, x);
        return x.out.error;
    }
    uint8_t readAnswer(Bytes* data = nullptr) {
        simulated::AtaExchange x = exchange(kSmartReadLog, simulated::DataPhase::In, Bytes(512));
        x.in.lbaLow = kAnswerLog;
        simulated::smartReadLog(drive, x);
        if (data)
            *data = x.data;
        return x.out.error;
    }
    static Bytes key(uint16_t action, uint16_t function) {
        Bytes s(512, 0);
        s[0] = action & 0xFF;
        s[1] = action >> 8;
        s[2] = function & 0xFF;
        s[3] = function >> 8;
        return s;
    }
    void unlock() {
        ASSERT_EQ(writeKey(key(kDiagInfo, 0)), 0);
        Bytes diag;
        ASSERT_EQ(readAnswer(&diag), 0);
        Bytes answer = key(kUnlock, 1);
        const Bytes response = buildAnswer(slice(diag, 256, 256));
        std::copy(response.begin(), response.end(), answer.begin() + 256);
        ASSERT_EQ(writeKey(answer), 0);
        ASSERT_TRUE(simulated::vendorUnlocked(drive));
    }

    simulated::DriveState drive;
};

TEST_F(SctStateTest, AResetLocksTheDriveAndDropsTheChallengeAndAnswer) {
    unlock();
    Bytes format = key(kFormat, 2);
    format[22] = 1; // alignment 1
    ASSERT_EQ(writeKey(format), 0);
    ASSERT_EQ(writeKey(key(kDiagInfo, 0)), 0); // a challenge and an answer waiting
    simulated::setSctBusyPolls(drive, 4);

    simulated::resetVendorUnlock(drive);
    EXPECT_FALSE(simulated::vendorUnlocked(drive));
    EXPECT_EQ(readAnswer(), kAbort);
    EXPECT_EQ(drive.sct.busyRemaining, 0);
    // No challenge survives: an answer to none is refused.
    Bytes answer = key(kUnlock, 1);
    EXPECT_EQ(writeKey(answer), kAbort);
    // The format data is the drive's record and stays; writing it needs a new unlock.
    ASSERT_EQ(writeKey(key(kFormat, 0)), 0);
    Bytes data;
    ASSERT_EQ(readAnswer(&data), 0);
    EXPECT_EQ(data[22], 1);
    EXPECT_EQ(writeKey(key(kFormat, 2)), kAbort);
}

TEST_F(SctStateTest, TheBusySettingOutlivesAReset) {
    simulated::setSctBusyPolls(drive, 2);
    simulated::resetVendorUnlock(drive);
    ASSERT_EQ(writeKey(key(kFlashId, 0)), 0);
    EXPECT_EQ(drive.sct.busyRemaining, 2);
}

TEST(SctFacts, DefaultsComeFromTheBuildsSettings) {
    simulated::SctFacts f;
    std::string error;
    ASSERT_TRUE(simulated::readSctFacts(sampleDrive(0), f, error)) << error;
    EXPECT_FALSE(f.vendorActions);
    EXPECT_EQ(Bytes(f.signature.begin(), f.signature.end()),
              Bytes(std::begin(settings::kVendorSignature), std::end(settings::kVendorSignature)));
    EXPECT_EQ(Bytes(f.unlockKey.begin(), f.unlockKey.end()),
              Bytes(std::begin(settings::kUnlockKey), std::end(settings::kUnlockKey)));
    EXPECT_EQ(Bytes(f.unlockIv.begin(), f.unlockIv.end()),
              Bytes(std::begin(settings::kUnlockIv), std::end(settings::kUnlockIv)));
    EXPECT_EQ(f.statusVersion, 3);
    EXPECT_EQ(f.busyPolls, 0);
}

TEST(SctFacts, AFormatSectorFromAFolderIsTakenWhole) {
    simulated::DriveDescription d = vendorDrive(0);
    std::string sector(512, '\x11');
    d.extra["format.bin"] = sector;
    simulated::SctFacts f;
    std::string error;
    ASSERT_TRUE(simulated::readSctFacts(d, f, error)) << error;
    EXPECT_EQ(f.formatData[0], 0x03); // read back as the answer of C003h/0
    EXPECT_EQ(f.formatData[1], 0xC0);
    EXPECT_EQ(f.formatData[2], 0x00);
    EXPECT_EQ(f.formatData[4], 0x11);
    EXPECT_EQ(f.formatData[511], 0x11);
}

const std::string kLongFlashId(81, 'M');

struct BadFact {
    const char* key;
    const char* value;
    const char* reason; // what the message must contain
};

void PrintTo(const BadFact& c, std::ostream* os) {
    *os << c.key << "=" << c.value;
}

class SctBadFacts : public ::testing::TestWithParam<BadFact> {};

TEST_P(SctBadFacts, AreRefusedNamingTheKey) {
    simulated::DriveDescription d = vendorDrive(0);
    d.extra[GetParam().key] = GetParam().value;
    simulated::SctFacts f;
    std::string error;
    EXPECT_FALSE(simulated::readSctFacts(d, f, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SctBadFacts,
    ::testing::Values(BadFact{"vendor", "zentria", "vendor:"},
                      BadFact{"vendor_word_a", "12345678A", "vendor_word_a:"},
                      BadFact{"vendor_word_b", "0x12", "vendor_word_b:"},
                      BadFact{"config_id", "123456789", "config_id:"},
                      BadFact{"unlock_key", "00112233", "unlock_key:"},
                      BadFact{"unlock_iv", "zz112233445566778899aabbccddeeff", "unlock_iv:"},
                      BadFact{"vendor_signature", "", "vendor_signature:"},
                      BadFact{"flash_id", kLongFlashId.c_str(), "flash_id:"},
                      BadFact{"sct_busy_polls", "-1", "sct_busy_polls:"},
                      BadFact{"sct_status_version", "256", "sct_status_version:"},
                      BadFact{"format_life_seconds", "4294967296", "format_life_seconds:"},
                      BadFact{"sector_alignment", "65536", "sector_alignment:"},
                      BadFact{"format.bin", "short", "format.bin: 5 bytes, expected 512"}));

TEST(SctFacts, ADriveWithABadFactHasNoVendorActions) {
    simulated::DriveState drive;
    drive.description = vendorDrive(0);
    drive.description.extra["unlock_key"] = "short";
    EXPECT_FALSE(simulated::sctState(drive).facts.vendorActions);
}

TEST(SctDemoSet, TheSorvikPlatformDrivesCarryTheVendorActions) {
    auto demo = simulated::makeDemoSet();
    for (int n : demo->driveNumbers()) {
        const simulated::DriveDescription& d = demo->drive(n)->description();
        simulated::SctFacts f;
        std::string error;
        ASSERT_TRUE(simulated::readSctFacts(d, f, error)) << n << ": " << error;
        const bool sorvik = d.extra.at("platform") == "sorvik";
        EXPECT_EQ(f.vendorActions, sorvik) << n;
        if (sorvik) {
            EXPECT_EQ(f.configId.size(), 8u) << n;
            EXPECT_FALSE(f.flashId.empty()) << n;
            EXPECT_NE(f.vendorWordA, 0u) << n;
        }
    }
    // One of them is of the second controller generation.
    EXPECT_EQ(demo->drive(2)->description().extra.at("config_id")[0], '2');
    EXPECT_EQ(demo->drive(1)->description().extra.at("config_id")[0], '1');
}

} // namespace
