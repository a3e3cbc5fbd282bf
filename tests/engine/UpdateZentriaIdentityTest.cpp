// What the Zentria update writes into the image's device header: the drive's
// own identity or a generated one, for versions 1.13 and 3.12 only; the
// header checksum over little-endian words, an odd length adding its last
// byte. Read from the segments the drive received.
#include "UpdateZentriaHarness.h"

#include <cstdlib>

using namespace zentriatest;

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kModel[] = "KYT HX960 SSD SD"; // 16 characters of the model

Bytes Field(const Bytes& image, size_t at, size_t n) {
    return Bytes(image.begin() + at, image.begin() + at + n);
}
Bytes Text(const std::string& text, size_t n) {
    Bytes b(n, 0);
    std::copy_n(text.begin(), std::min(n, text.size()), b.begin());
    return b;
}

// The image as the step should send it: the identity written, byte 70
// cleared and the checksum sealed again.
Bytes Personalised(Bytes image, const Bytes& serial, const Bytes& wwn, const std::string& model) {
    std::copy(serial.begin(), serial.end(), image.begin() + kDeviceHeaderAt + 12);
    std::copy(wwn.begin(), wwn.end(), image.begin() + kDeviceHeaderAt + 72);
    const Bytes m = Text(model, 16);
    std::copy(m.begin(), m.end(), image.begin() + kDeviceHeaderAt + 40);
    image[kDeviceHeaderAt + 70] = 0;
    SealChecksum(image);
    return image;
}

class ZentriaIdentityTest : public ZentriaUpdateTest {
protected:
    // Runs the step with the image and returns what the drive received, cut
    // to the image's size.
    Bytes Sent(Step step, const Bytes& image) {
        Run(step, image);
        Bytes sent = Joined(Segments());
        EXPECT_GE(sent.size(), image.size());
        sent.resize(image.size());
        EXPECT_EQ(Codes().back(), StatusFirmwareComplete);
        return sent;
    }
};

// ---- The drive's own identity ---------------------------------------------

struct OwnCase {
    const char* label;
    const char* version;
    const char* serial;
    const char* wwn;
    bool personalised;
    Bytes wwnBytes;
};

void PrintTo(const OwnCase& c, std::ostream* os) {
    *os << c.label;
}

class ZentriaOwnIdentityTest : public ZentriaIdentityTest,
                               public ::testing::WithParamInterface<OwnCase> {};

TEST_P(ZentriaOwnIdentityTest, VersionAndIdentityDecideWhatIsWritten) {
    const OwnCase& c = GetParam();
    ListDrive(QString(kModel) + "X 960GB", "E1234A01", Link::Ata, c.serial, c.wwn);
    Bytes image = MakeImage(200000, c.version);
    image[kDeviceHeaderAt + 70] = 0x5A;
    image[kDeviceHeaderAt + 71] = 0xA5;
    SealChecksum(image);
    for (Step step : {Step::Package, Step::Download}) {
        SCOPED_TRACE(NameOf(step));
        const Bytes sent = Sent(step, image);
        if (!c.personalised) {
            EXPECT_EQ(sent, image);
            continue;
        }
        EXPECT_EQ(sent, Personalised(image, Text(c.serial, 20), c.wwnBytes, kModel));
        EXPECT_EQ(sent[kDeviceHeaderAt + 71], 0xA5) << "byte 71 stays";
        EXPECT_EQ(clock.sleeps().size(), step == Step::Download ? 1u : 0u) << "nothing generated";
        EXPECT_EQ(RevisionAfterRestart(), std::string("HE") + c.version + "  ")
            << "the drive takes the personalised image, its checksum holds";
    }
}

const Bytes kOwnWwn{0x5a, 0x1b, 0x2c, 0x3d, 0x00, 0x00, 0x00, 0x00};
const Bytes kVendorWwn{0x5a, 0x1b, 0x2c, 0x3d, 0xe4, 0xf5, 0x06, 0x17};

INSTANTIATE_TEST_SUITE_P(
    Cases, ZentriaOwnIdentityTest,
    ::testing::Values(
        OwnCase{"1.13, serial with KYT", "1.13", "SN-KYT-000123", "5-a1-b2-c3 d000000009", true,
                kOwnWwn},
        OwnCase{"3.12, serial with KYT", "3.12", "AKYT", "5-a1-b2-c3 d000000009", true, kOwnWwn},
        OwnCase{"1.13, world-wide name with a vendor part", "1.13", "S0000123",
                "5-a1-b2-c3 de4f50617", true, kVendorWwn},
        OwnCase{"1.14 unchanged", "1.14", "KYT000123", "5-a1-b2-c3 de4f50617", false, {}},
        OwnCase{"1.14 unchanged, nothing of its own",
                "1.14",
                "S0000123",
                "5-a1-b2-c3 d00000000",
                false,
                {}},
        OwnCase{"3.13 unchanged", "3.13", "KYT000123", "5-a1-b2-c3 de4f50617", false, {}}));

// ---- A generated identity --------------------------------------------------

// The serial and vendor part a seed gives: glibc's rand_r is the generator
// the maker's tool drew from, so it is the reference here.
struct Generated {
    Bytes serial;
    Bytes vendorPart;
};
Generated Expected(unsigned ms) {
    Generated g;
    g.serial = Text("KYT-", 4);
    unsigned seed = ms;
    for (int i = 0; i < 16; ++i)
        g.serial.push_back(static_cast<uint8_t>(kAlphabet[rand_r(&seed) % 36]));
    seed = ms; // the clock gives the same milliseconds again
    for (int i = 0; i < 4; ++i)
        g.vendorPart.push_back(static_cast<uint8_t>(rand_r(&seed) & 0xFF));
    return g;
}

TEST_F(ZentriaIdentityTest, ADriveWithNoIdentityOfItsOwnGetsAGeneratedOne) {
    ListDrive("KYT HX960 SSD", "E1234A01", Link::Ata, "S0000123", "5-a1-b2-c3 d00000000");
    const Bytes image = MakeImage(200000, "1.13");
    for (Step step : {Step::Package, Step::Download}) {
        for (int ms : {0, 417, 999}) {
            SCOPED_TRACE(std::string(NameOf(step)) + " ms " + std::to_string(ms));
            clock.setLocalTime({10, 20, 30, ms});
            const Bytes sent = Sent(step, image);
            const Generated g = Expected(static_cast<unsigned>(ms));
            const Bytes serial = Field(sent, kDeviceHeaderAt + 12, 20);
            EXPECT_EQ(serial, g.serial);
            for (size_t i = 4; i < 20; ++i)
                EXPECT_NE(std::strchr(kAlphabet, serial[i]), nullptr);
            Bytes wwn{0x5a, 0x1b, 0x2c, 0x3d};
            wwn.insert(wwn.end(), g.vendorPart.begin(), g.vendorPart.end());
            EXPECT_EQ(Field(sent, kDeviceHeaderAt + 72, 8), wwn) << "bytes 0-3 stay the drive's";
            EXPECT_EQ(sent, Personalised(image, g.serial, wwn, "KYT HX960 SSD"));
            // The 1 ms pause between the two draws, then the closing wait.
            std::vector<uint32_t> sleeps{1};
            if (step == Step::Download)
                sleeps.push_back(3000);
            EXPECT_EQ(clock.sleeps(), sleeps);
        }
    }
}

TEST_F(ZentriaIdentityTest, TheSameMillisecondsGiveTheSameIdentityOthersAnother) {
    ListDrive("KYT HX960 SSD", "E1234A01", Link::Ata, "S0000123", "5-a1-b2-c3 d00000000");
    const Bytes image = MakeImage(40000, "3.12");
    clock.setLocalTime({1, 2, 3, 250});
    const Bytes first = Sent(Step::Package, image);
    const Bytes again = Sent(Step::Package, image);
    clock.setLocalTime({1, 2, 3, 251});
    const Bytes other = Sent(Step::Package, image);
    EXPECT_EQ(first, again);
    EXPECT_NE(Field(first, kDeviceHeaderAt + 12, 20), Field(other, kDeviceHeaderAt + 12, 20));
    EXPECT_NE(Field(first, kDeviceHeaderAt + 76, 4), Field(other, kDeviceHeaderAt + 76, 4));
}

// ---- The checksum ----------------------------------------------------------

struct ChecksumCase {
    int64_t length;
};

class ZentriaChecksumTest : public ZentriaIdentityTest,
                            public ::testing::WithParamInterface<ChecksumCase> {};

// Odd lengths add the last byte as it is; the checksum field counts as zero;
// bytes past N do not count.
TEST_P(ZentriaChecksumTest, IsRecomputedOverTheFirstNBytes) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    const int64_t n = GetParam().length;
    Bytes image = MakeImage(200000, "1.13", n);
    image[kDeviceHeaderAt + 200] = 0xEE; // beyond the device header: never written
    SealChecksum(image);
    const Bytes sent = Sent(Step::Package, image);
    const Bytes expected = Personalised(image, Text("KYT5550000123", 20),
                                        {0x5a, 0x1b, 0x2c, 0x30, 0, 0, 0, 0}, "KYT HX960 SSD");
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(sent[32] | sent[33] << 8, HeaderChecksum(expected, static_cast<uint32_t>(n)));
    // The drive checked the same sum: it takes the image at the restart.
    EXPECT_EQ(RevisionAfterRestart(), "HE1.13  ");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ZentriaChecksumTest,
                         ::testing::Values(ChecksumCase{200000}, ChecksumCase{199999},
                                           ChecksumCase{1001}, ChecksumCase{34}, ChecksumCase{33},
                                           ChecksumCase{kDeviceHeaderAt + 80}));

} // namespace
