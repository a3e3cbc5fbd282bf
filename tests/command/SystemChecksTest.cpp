// The boot-drive, capacity, unformatted and connection checks.
#include "CommandFixture.h"

namespace {

using simulated::Fault;
using simulated::FaultMatch;

// Checks the questions asked about a drive outside the transport choice: whether it holds the
// system volume, how large it is, whether it is unformatted, and whether the machine is online. A
// test shapes the simulated drive or backend, calls the command, then compares the result, the
// output argument and the exact log text. Output arguments start with a recognisable value, since
// several failures must leave them untouched. GetCapacity returns false on success and true on
// failure, the reverse of DeterminePrimaryDrive.
constexpr int kPreset = 100; // what the scan presets before asking

// On a failure the expected number is the preset, while a volume found on another drive gives
// false together with that drive's real number. The two kinds of false differ in the number alone.
struct PrimaryCase {
    const char* label;
    int systemVolumeDrive; // -1: no volume to open
    const char* systemDrive;
    bool expected;
    int expectedNumber;
};

void PrintTo(const PrimaryCase& c, std::ostream* os) {
    *os << c.label;
}

class PrimaryDriveTest : public CommandTest, public ::testing::WithParamInterface<PrimaryCase> {};

TEST_P(PrimaryDriveTest, ResultNumberAndNoLines) {
    const PrimaryCase& c = GetParam();
    openDrive();
    simulated::DriveDescription other;
    // A second drive must exist as number 3 so that the system volume can be placed somewhere
    // other than drive 0.
    other.driveNumber = 3;
    backend.addDrive(other);
    backend.setSystemDrive(c.systemDrive);
    backend.setSystemVolumeDrive(c.systemVolumeDrive);

    int number = kPreset;
    EXPECT_EQ(commands.DeterminePrimaryDrive(0, &number), c.expected);
    EXPECT_EQ(number, c.expectedNumber);
    // Even a missing volume or an unusable system drive string leaves the log empty.
    EXPECT_EQ(logText(), QString());
}

// The last two strings mark the buffer limit: 50 characters plus the NUL need 51 places and fail,
// while 49 plus the NUL fill exactly 50 and work.
INSTANTIATE_TEST_SUITE_P(
    Volumes, PrimaryDriveTest,
    ::testing::Values(PrimaryCase{"OnThisDrive", 0, "C:", true, 0},
                      PrimaryCase{"OnAnotherDrive", 3, "C:", false, 3},
                      PrimaryCase{"OtherLetter", 0, "E:", true, 0},
                      PrimaryCase{"VolumeMissing", -1, "C:", false, kPreset},
                      PrimaryCase{"SystemDriveMissing", 0, "", false, kPreset},
                      // 50 characters do not fit the 50-character buffer with its NUL.
                      PrimaryCase{"SystemDriveTooLong", 0,
                                  "C:34567890123456789012345678901234567890123456789X", false,
                                  kPreset},
                      PrimaryCase{"SystemDriveLongestThatFits", 0,
                                  "C:3456789012345678901234567890123456789012345678X", true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandTest, PrimaryDriveNumberQueryFails) {
    openDrive();
    // Here the volume exists but its number query fails. Unlike a volume that cannot be opened,
    // this writes a log line.
    backend.mutedVolume = "\\\\.\\C:";
    int number = kPreset;
    EXPECT_FALSE(commands.DeterminePrimaryDrive(0, &number));
    EXPECT_EQ(number, kPreset);
    EXPECT_EQ(logText(), QStringLiteral("Primary Drive Determination ERROR Returning 0\r\n"));
}

using CapacityTest = CommandTest;

TEST_F(CapacityTest, GeometryExGivesTheDiskSize) {
    description.capacityBytes = 256060514304ull;
    openDrive();
    uint64_t size = 0;
    EXPECT_FALSE(commands.GetCapacity(handle, &size));
    EXPECT_EQ(size, 256060514304ull);
    EXPECT_EQ(logText(), QString());
    const auto sent = requests();
    // Once the extended query succeeds, the older geometry query must not be sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, static_cast<DWORD>(IOCTL_DISK_GET_DRIVE_GEOMETRY_EX));
}

struct GeometryCase {
    const char* label;
    int64_t cylinders;
    uint32_t tracks;
    uint32_t sectors;
    uint32_t bytes;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.label;
}

class OldGeometryTest : public CommandTest, public ::testing::WithParamInterface<GeometryCase> {};

// Only the old query answers: the product of the four values, each step
// modulo 2^64 with the two 32-bit counts multiplied first.
TEST_P(OldGeometryTest, ProductOfTheFourValues) {
    const GeometryCase& c = GetParam();
    // Refusing the extended query forces the fallback, and the capacity of 1 would show up in the
    // result if it were used by mistake.
    description.geometryExSupported = false;
    description.capacityBytes = 1; // not what the old query answers
    description.geometry.Cylinders.QuadPart = c.cylinders;
    description.geometry.MediaType = FixedMedia;
    description.geometry.TracksPerCylinder = c.tracks;
    description.geometry.SectorsPerTrack = c.sectors;
    description.geometry.BytesPerSector = c.bytes;
    openDrive();

    // The cast on the first factor makes the whole chain 128 bits wide; without it tracks times
    // sectors would wrap at 32 bits. The largest case stays below 2^128, so the one reduction is
    // the final cast to 64 bits.
    const unsigned __int128 full = static_cast<unsigned __int128>(c.tracks) * c.sectors *
                                   static_cast<uint64_t>(c.cylinders) * c.bytes;
    uint64_t size = 0;
    EXPECT_FALSE(commands.GetCapacity(handle, &size));
    EXPECT_EQ(size, static_cast<uint64_t>(full));
    EXPECT_EQ(logText(), QString());
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].code, static_cast<DWORD>(IOCTL_DISK_GET_DRIVE_GEOMETRY));
}

// Small gives 30401 x 255 x 63 x 512 = 250056737280. WrapsToZero multiplies 2^40, 2^16, 2^8 and
// 2^9 into 2^73, whose low 64 bits are all zero, and a size of 0 still counts as success.
INSTANTIATE_TEST_SUITE_P(
    Geometries, OldGeometryTest,
    ::testing::Values(GeometryCase{"Small", 30401, 255, 63, 512},
                      // 255 x 63 x 512 would not fit 32 bits with a large cylinder count.
                      GeometryCase{"Beyond32Bits", 7297, 255, 63, 4096},
                      // The 32-bit counts multiply without a 32-bit wrap ...
                      GeometryCase{"CountsBeyond32Bits", 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1},
                      // ... and the whole product wraps modulo 2^64.
                      GeometryCase{"WrapsModulo64", 0x123456789ll, 0xFFFFFFFFu, 0xFFFFFFF0u, 4096},
                      GeometryCase{"WrapsToZero", 1ll << 40, 1u << 16, 1u << 8, 1u << 9}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CapacityTest, BothQueriesFailLineHasTheSecondCode) {
    openDrive();
    FaultMatch first;
    first.ioctl = IOCTL_DISK_GET_DRIVE_GEOMETRY_EX;
    Fault firstFault;
    firstFault.windowsError = ERROR_NOT_SUPPORTED;
    drive->addFault(first, firstFault);
    FaultMatch second;
    second.ioctl = IOCTL_DISK_GET_DRIVE_GEOMETRY;
    Fault secondFault;
    // The two faults carry different codes so that the log shows which one was kept:
    // ERROR_IO_DEVICE is 1117, whereas ERROR_NOT_SUPPORTED would print 50.
    secondFault.windowsError = ERROR_IO_DEVICE;
    drive->addFault(second, secondFault);

    uint64_t size = 0xDEADBEEFull;
    EXPECT_TRUE(commands.GetCapacity(handle, &size));
    EXPECT_EQ(size, 0xDEADBEEFull) << "the size is not written";
    EXPECT_EQ(logText(), QStringLiteral("GetCapacity fail 1117\r\n"));
}

TEST_F(CapacityTest, NeitherGeometryAnswered) {
    description.geometryExSupported = false;
    description.geometrySupported = false;
    openDrive();
    uint64_t size = 7;
    EXPECT_TRUE(commands.GetCapacity(handle, &size));
    EXPECT_EQ(size, 7u);
    const QString text = logText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("GetCapacity fail "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The exact code is left open; it just must not be 0, which would mean the error was lost
    // before the line was written.
    EXPECT_NE(text, QStringLiteral("GetCapacity fail 0\r\n")) << "the code of the failed query";
}

TEST_F(CommandTest, IsUnformattedSaysNoAndSendsNothing) {
    openDrive();
    // Starting from true shows that the command does not write the argument, so a caller has to
    // set it beforehand.
    bool unformatted = true;
    EXPECT_FALSE(commands.IsUnformatted(handle, &unformatted));
    EXPECT_TRUE(unformatted) << "left as it was";
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(logText(), QString());
}

TEST_F(CommandTest, InternetConnectionFollowsThePlatform) {
    backend.setInternetConnected(true);
    EXPECT_TRUE(commands.IsInternetConnected());
    backend.setInternetConnected(false);
    EXPECT_FALSE(commands.IsInternetConnected());
}

TEST_F(CommandTest, ConstructedWithoutLog) {
    DriveCommands fresh;
    // A new object has no log until its owner sets one.
    EXPECT_EQ(fresh.log, nullptr);
}

} // namespace
