// Images that do not fit the Zentria update: too large for the working copy,
// empty, shorter than their header, a device header or a checksum length
// outside the image, wrong magic. Each is refused with StatusFirmwareFailed
// before the drive is opened, every buffer freed; run under the sanitizers
// these also show that nothing outside the working copy is touched.
#include "UpdateZentriaHarness.h"
#include "tests/support/BytesRead.h"

using namespace zentriatest;

namespace {

struct HostileCase {
    const char* label;
    std::function<Bytes()> image;
    const char* reason; // in the step's log line
    bool special = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.label;
}

Bytes With32(Bytes b, size_t at, uint32_t v, bool seal = true) {
    Put32(b, at, v);
    if (seal && at != 28)
        SealChecksum(b);
    return b;
}

const HostileCase kHostile[] = {
    {"one byte over the working copy", [] { return MakeImage(262145); },
     "image larger than 262144 bytes"},
    {"oversize on a special drive", [] { return MakeImage(300000); },
     "image larger than 262144 bytes", true},
    {"empty", [] { return Bytes(); }, "empty image"},
    {"empty on a special drive", [] { return Bytes(); }, "empty image", true},
    {"shorter than the image header", [] { return Bytes{0xDF, 0x37, 0x4C, 0x70, 0, 0}; },
     "image shorter than its header"},
    {"device header far outside", [] { return With32(MakeImage(40000, "1.13"), 12, 0xFFFFFFF0); },
     "device header outside the image"},
    {"device header whose end passes the image by one",
     [] { return With32(MakeImage(40000, "1.13"), 12, 40000 - 79); },
     "device header outside the image"},
    {"device header past a working copy's worth",
     [] { return With32(MakeImage(40000, "1.13"), 12, 262100); },
     "device header outside the image"},
    {"checksum length one past the image",
     [] { return With32(MakeImage(40000, "1.13"), 28, 40001); },
     "checksum length beyond the image"},
    {"checksum length far past the image",
     [] { return With32(MakeImage(40000, "1.14"), 28, 0xFFFFFFFF); },
     "checksum length beyond the image"},
    {"wrong image magic",
     [] {
         Bytes b = MakeImage(40000, "1.13");
         b[3] = 0x71;
         return b;
     },
     "wrong image header magic"},
    {"wrong device magic",
     [] {
         Bytes b = MakeImage(40000, "1.13");
         b[kDeviceHeaderAt] = 0xC3;
         return b;
     },
     "wrong device header magic"},
};

class ZentriaHostileImageTest : public ZentriaUpdateTest,
                                public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ZentriaHostileImageTest, IsRefusedBeforeTheDriveIsOpened) {
    const HostileCase& c = GetParam();
    ListDrive(c.special ? "KYT TORMEL4 512" : "KYT PELDON 240", "E1234A01");
    Run(Step::Package, c.image());
    const std::vector<int> codes = Codes();
    // An empty entry is no image at all for the package reader's caller.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), StatusFirmwareFailed);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), StatusFirmwareFailed), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), StatusFirmwareProgress), 0);
    EXPECT_FALSE(DriveTouched()) << "the drive is not opened";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_FALSE(engine->busy);
    const QString log = LogText();
    if (!std::vector<uint8_t>(c.image()).empty()) {
        EXPECT_TRUE(log.contains(QString("UpdateZentriaFromPackage: image refused, %1\r\n")
                                     .arg(QLatin1String(c.reason))))
            << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ZentriaHostileImageTest, ::testing::ValuesIn(kHostile));

// A package entry claiming gigabytes (which the file holds, in a hole) is
// refused as any image larger than the working copy, without its data being
// read.
TEST_F(ZentriaUpdateTest, APackageEntryClaimingGigabytesIsRefusedUnread) {
    ListDrive("KYT PELDON 240", "E1234A01");
    const testsupport::ReadCounter reads;
    ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
    RunPackage([](const QByteArray& name) {
        return testsupport::claimingPackage(name, ToQt(MakeImage(40000)), 0xffffff00u, 0xffffff00u);
    });
    EXPECT_LT(reads.Taken(), testsupport::kRefusedUnreadBound);
    EXPECT_EQ(Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_FALSE(DriveTouched()) << "the drive is not opened";
    EXPECT_TRUE(LogText().contains(
        "UpdateZentriaFromPackage: image refused, image larger than 262144 bytes\r\n"));
}

// The download step refuses an oversize image without waiting for it.
TEST_F(ZentriaUpdateTest, TheDownloadStepRefusesAnOversizeImage) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    Run(Step::Download, MakeImage(262145));
    EXPECT_EQ(Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_FALSE(DriveTouched());
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_TRUE(LogText().contains(
        "UpdateZentriaFromDownload: image refused, image larger than 262144 bytes\r\n"));
}

// Exactly a working copy's worth is taken: 512 sectors in two full segments.
TEST_F(ZentriaUpdateTest, AnImageOfExactlyTheWorkingCopyIsTaken) {
    ListDrive("KYT HX960 SSD", "E1234A01");
    Run(Step::Download, MakeImage(262144, "1.13", 262144));
    EXPECT_EQ(ProgressValues(), (std::vector<int>{256, 512}));
    EXPECT_EQ(Codes().back(), StatusFirmwareComplete);
    EXPECT_EQ(Segments().size(), 2u);
}

} // namespace
