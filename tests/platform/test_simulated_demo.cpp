// The shape of the built-in demo set, read through the calls the drive code
// makes.
#include "settings/Settings.h"
#include "test_simulated_fixture.h"

#include <cstdio>

using namespace simtest;

namespace {

// Each test builds its own demo set and installs it as the platform backend, so the Windows calls
// in the test bodies are answered by simulated drives and nothing carries over between tests.
class SimulatedDemo : public ::testing::Test {
protected:
    void SetUp() override {
        demo = simulated::makeDemoSet();
        // The backend is passed as a raw pointer and the fixture keeps ownership through the demo
        // member, so the set must be built before this line.
        platform::installBackend(demo.get());
    }
    // TearDown runs before the fixture's members are destroyed, so the platform lets go of the
    // pointer while the set still exists.
    void TearDown() override { platform::installBackend(nullptr); }

    const simulated::DriveDescription& d(int n) { return demo->drive(n)->description(); }
    // IDENTIFY words are stored low byte first: word 87, for example, is byte 174 plus byte 175
    // shifted up by eight.
    static uint16_t word(const simulated::Sector& s, int i) {
        return static_cast<uint16_t>(s[2 * i] | (s[2 * i + 1] << 8));
    }
    // ATA strings keep the first character of each pair in the word's high byte, so the odd byte
    // is read first: bytes 59h 4Bh give "KY". The padding spaces at the end are dropped, so an
    // all-space field gives an empty string.
    static std::string text(const simulated::Sector& s, int first, int words) {
        std::string t;
        for (int w = first; w < first + words; ++w) {
            t += static_cast<char>(s[2 * w + 1]);
            t += static_cast<char>(s[2 * w]);
        }
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    }
    // The OUI text as the drive code makes it: digits h1 to h6 of the WWN.
    static std::string oui(const simulated::Sector& s) {
        uint64_t w = 0;
        // Words 108 to 111 hold the WWN with its most significant word first, so each step moves
        // the earlier words up by 16 bits.
        for (int i = 0; i < 4; ++i)
            w = (w << 16) | word(s, 108 + i);
        char buffer[8];
        // The shift drops the 36 bits below the OUI and the mask drops the NAA digit above it:
        // 50123456...h becomes 5012345h, then 012345h. Leading zeros stay, because the result is
        // compared as text.
        std::snprintf(buffer, sizeof(buffer), "%06x", static_cast<unsigned>((w >> 36) & 0xFFFFFF));
        return buffer;
    }
    static int naa(const simulated::Sector& s) { return word(s, 108) >> 12; }

    std::unique_ptr<simulated::SimulatedBackend> demo;
};

TEST_F(SimulatedDemo, NineDrivesNumberedZeroToEight) {
    EXPECT_EQ(demo->driveNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(demo->diskInterfaces().size(), 9u);
}

TEST_F(SimulatedDemo, TheMakersDrivesCarryTheMakersOui) {
    for (int n : {1, 2, 3, 4, 6, 7, 8}) {
        EXPECT_EQ(oui(d(n).identify), settings::kMakerOui) << n;
        EXPECT_EQ(naa(d(n).identify), 5) << n;
        // Bit 8 of word 87 declares that the drive supports a WWN, without which words 108 to 111
        // mean nothing.
        EXPECT_TRUE(word(d(n).identify, 87) & 0x0100) << n;
    }
    for (int n : {0, 5}) {
        EXPECT_NE(oui(d(n).identify), settings::kMakerOui) << n;
        EXPECT_EQ(d(n).extra.at("platform"), "foreign");
    }
    EXPECT_NE(oui(d(0).identify), oui(d(5).identify));
}

TEST_F(SimulatedDemo, BootDriveHoldsTheSystemVolume) {
    // The volume is opened by its letter, not by a drive number, so the device number query below
    // is what ties C: to a drive. Share mode 3 is read plus write sharing.
    HANDLE v = CreateFileA("\\\\.\\C:", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(v, INVALID_HANDLE_VALUE);
    STORAGE_DEVICE_NUMBER n{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(v, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n),
                                &returned, nullptr));
    EXPECT_EQ(n.DeviceNumber, 6u);
    CloseHandle(v);
    EXPECT_EQ(text(d(6).identify, 27, 20), "KYT Tavo T2 1TB");
}

TEST_F(SimulatedDemo, PlatformsAsTheScanTellsThem) {
    EXPECT_EQ(text(d(1).identify, 27, 20), "KYT SV120 SSD");
    EXPECT_EQ(text(d(2).identify, 27, 20), "KYT SV240 SSD");
    EXPECT_EQ(d(1).extra.at("platform"), "sorvik");
    EXPECT_EQ(d(2).extra.at("platform"), "sorvik");
    EXPECT_EQ(d(1).extra.at("config_id").size(), 8u);
    EXPECT_NE(d(1).extra.at("config_id"), d(2).extra.at("config_id"));
    // A BIOS family in the model's first 24 characters.
    EXPECT_NE(text(d(3).identify, 27, 12).find("VESTRALIN3"), std::string::npos);
    EXPECT_EQ(d(3).extra.at("bios_id").size(), 4u);
    // The Hx-platform drives: the revision's second character is 'E' (byte 46).
    EXPECT_EQ(d(4).identify[46], 'E');
    EXPECT_EQ(text(d(4).identify, 23, 4), "SE1.03");
    EXPECT_EQ(d(4).extra.at("platform"), "hx");
    EXPECT_EQ(d(3).identify[46], 'E');
}

TEST_F(SimulatedDemo, TransportsDiffer) {
    // Drive 3 sits behind a SCSI miniport and refuses ATA pass-through.
    EXPECT_FALSE(d(3).acceptsAtaPassThrough);
    EXPECT_EQ(d(3).portDriver, StoragePortCodeSetSCSIport);
    EXPECT_NE(std::u16string(d(3).friendlyName).find(u"SCSI"), std::u16string::npos);
    // Drive 2 has no miniport answer; its bus type tells.
    EXPECT_LT(d(2).portDriver, 0);
    EXPECT_EQ(d(2).busType, BusTypeSata);
    EXPECT_NE(std::u16string(d(1).friendlyName).find(u"ATA Device"), std::u16string::npos);
}

TEST_F(SimulatedDemo, CapacitiesAgreeWithTheIdentifyData) {
    for (int n : demo->driveNumbers()) {
        // Words 100 to 102 are the 48-bit sector count, low word first. The upper words are
        // widened before the shift, since a 16-bit value promotes only to int and a shift by 32
        // would be undefined.
        const uint64_t sectors = word(d(n).identify, 100) |
                                 (uint64_t(word(d(n).identify, 101)) << 16) |
                                 (uint64_t(word(d(n).identify, 102)) << 32);
        EXPECT_EQ(sectors * 512, d(n).capacityBytes) << n;
        // The lower bound also catches a count and a capacity that are both zero, which the
        // equality above would accept.
        EXPECT_GT(d(n).capacityBytes, 100000000000ull) << n;
    }
    // 234441648 sectors of 512 bytes.
    EXPECT_EQ(d(1).capacityBytes, 120034123776ull);
}

TEST_F(SimulatedDemo, EveryDriveAnswersIdentifyAndSmart) {
    for (int n : demo->driveNumbers()) {
        const simulated::Sector& s = d(n).smart;
        // The sum wraps at 256, and the sector's last byte is chosen to bring it to zero. A sector
        // of zeros would pass as well, hence the checks of bytes 0 and 2.
        uint8_t sum = 0;
        for (uint8_t b : s)
            sum = static_cast<uint8_t>(sum + b);
        EXPECT_EQ(sum, 0) << "SMART checksum of drive " << n;
        EXPECT_EQ(s[0], 0x10);
        // Byte 2 is the ID of the first attribute entry, and ID 0 marks an unused entry.
        EXPECT_NE(s[2], 0) << "an attribute table";
    }
    // Drive 3 through SAT, the others through ATA.
    HANDLE h = CreateFileA(drivePath(3).c_str(), GENERIC_READ | GENERIC_WRITE, 3, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Bytes frame = scsiFrame(scsiHeader(
        sat16(kPioInByte1, kPioInByte2, {0, 1, 0, 0, 0, 0, kIdentify}), SCSI_IOCTL_DATA_IN, 512));
    DWORD returned = 0;
    // Only the 44-byte header goes in; header and sector come back, 44 + 512 = 556 bytes.
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), 44, frame.data(), 556,
                                &returned, nullptr));
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(d(3).identify));
    CloseHandle(h);
}

} // namespace
