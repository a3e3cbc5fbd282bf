// The record's texts from IDENTIFY data and the disk size: byte-swapped ATA
// strings with their precisions and NUL stops, the world-wide name, the OUI
// and the capacity.
#include "engine/DriveRecordFields.h"
#include "platform/simulated/SimulatedBackend.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace drivefields;

namespace {

using Sector = simulated::Sector;

// Places text as an ATA string: the first character of each word in its high byte.
void PutAta(Sector& identify, int firstWord, const std::string& text) {
    // The i ^ 1 swaps each pair: for word 27 the first character goes to byte 55 and the second to
    // byte 54. Nothing is padded or terminated, so bytes after the text keep their earlier
    // content, and the caller must make sure the text fits in the sector.
    for (size_t i = 0; i < text.size(); ++i)
        identify[2 * firstWord + (i ^ 1)] = static_cast<uint8_t>(text[i]);
}

// Stores the low byte first, as IDENTIFY words lie in memory: 0x5012 in word 108 puts 0x12 in byte
// 216 and 0x50 in byte 217.
void PutWord(Sector& identify, int word, uint16_t value) {
    identify[2 * word] = static_cast<uint8_t>(value & 0xFF);
    identify[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

// Word 108 is the most significant. The sixteen hex digits are split 1-2-2-2 and then nine; the
// OUI is the six digits after the leading 5, here 012345.
TEST(DriveRecordFieldsTest, WorldWideNameAndOuiOfTheExample) {
    Sector identify{};
    PutWord(identify, 108, 0x5012);
    PutWord(identify, 109, 0x3456);
    PutWord(identify, 110, 0x789A);
    PutWord(identify, 111, 0xBCDE);
    EXPECT_EQ(WorldWideName(identify.data()), 0x50123456789ABCDEull);
    EXPECT_EQ(WwnText(identify.data()), "5-01-23-45 6789abcde");
    EXPECT_EQ(OuiText(identify.data()), "012345");
}

TEST(DriveRecordFieldsTest, WorldWideNameBytesInTheirIdentifyOrder) {
    // From the most significant: bytes 217, 216, 219, 218, 221, 220, 223, 222.
    Sector identify{};
    // The bytes are written directly, without PutWord, so a mistake in that helper cannot hide one
    // in the reader. All eight values differ, which makes any swap visible.
    const int order[8] = {217, 216, 219, 218, 221, 220, 223, 222};
    const uint8_t value[8] = {0x5A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71};
    for (int i = 0; i < 8; ++i)
        identify[order[i]] = value[i];
    EXPECT_EQ(WwnText(identify.data()), "5-a1-b2-c3 d4e5f6071");
    // The OUI starts and ends in the middle of a byte: it takes the low half of 0x5A, then 0x1B
    // and 0x2C, then the high half of 0x3D. The remaining d opens the last group of the text.
    EXPECT_EQ(OuiText(identify.data()), "a1b2c3");
}

TEST(DriveRecordFieldsTest, TheSimulatedDrivesWorldWideNameReadsBack) {
    const Sector identify =
        simulated::IdentifyBuilder().worldWideName(0x5A1B2C3000000042ull).build();
    EXPECT_EQ(WwnText(identify.data()), "5-a1-b2-c3 000000042");
    // Ties the simulated drive's name to the configured OUI; changing kMakerOui alone makes this
    // fail.
    EXPECT_EQ(OuiText(identify.data()), settings::kMakerOui);
}

struct CapacityCase {
    uint64_t bytes;
    const char* text;
    uint32_t low;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside
// CapacityCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const CapacityCase& c, std::ostream* os) {
    *os << c.bytes << " bytes";
}

class CapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(CapacityTest, DecimalGigabytesTruncatedAndTheLow32Bits) {
    EXPECT_EQ(CapacityText(GetParam().bytes), GetParam().text);
    EXPECT_EQ(CapacityLow(GetParam().bytes), GetParam().low);
}

// Gigabytes are 10^9 bytes, rounded down: 999999999 gives 0GB. The low part is the remainder
// modulo 2^32, so 4294967296 gives 0, and 120034123776, which is 27 times 2^32 plus 4070006784,
// gives 0xF2976000.
INSTANTIATE_TEST_SUITE_P(Sizes, CapacityTest,
                         ::testing::Values(CapacityCase{120034123776ull, "120GB", 0xF2976000u},
                                           CapacityCase{0, "0GB", 0},
                                           CapacityCase{999999999ull, "0GB", 999999999u},
                                           CapacityCase{1000000000ull, "1GB", 1000000000u},
                                           CapacityCase{4294967296ull, "4GB", 0},
                                           CapacityCase{2000398934016ull, "2000GB", 0xC1116000u}));

TEST(DriveRecordFieldsTest, AtaStringsAreSwappedPerWord) {
    Sector identify{};
    // "KYT SSD" as a drive returns it: each pair of characters swapped.
    const char raw[] = {'Y', 'K', ' ', 'T', 'S', 'S', ' ', 'D'};
    // Byte 54 is the start of word 27. Copying raw bytes past PutAta checks the swap independently
    // of the helper.
    std::memcpy(&identify[54], raw, sizeof raw);
    // The trailing space belongs to the stored text and is kept; the zero byte after it ends the
    // string.
    EXPECT_EQ(ModelText(identify.data()), "KYT SSD ");
}

struct FieldCase {
    const char* name;
    int word;
    // A std::string because some rows hold a NUL inside, which a plain C string would cut off.
    std::string stored;
    QString (*field)(const uint8_t*);
    QString expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldPrecisionTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldPrecisionTest, StopsAtThePrecisionOrTheFirstNul) {
    Sector identify{};
    // Fill the neighbouring fields too, so a read past a field shows.
    PutAta(identify, 10, std::string(20, 's'));
    // These six bytes fill words 20 to 22, the gap between serial and firmware, so the filled area
    // runs without a hole from word 10 to word 48.
    PutAta(identify, 20, std::string(6, 'x'));
    PutAta(identify, 23, std::string(8, 'f'));
    PutAta(identify, 27, std::string(40, 'm'));
    PutAta(identify, 47, std::string(4, 'y'));
    // Must come after the fill, since it overwrites part of it. A short text leaves the filler
    // behind it, so reading on past the NUL would bring up those letters.
    PutAta(identify, GetParam().word, GetParam().stored);
    EXPECT_EQ(GetParam().field(identify.data()), GetParam().expected);
}

// The model is cut to 20 of its 40 bytes. A NUL at index 3 lies in a low byte and one at index 2
// in a high byte, so both halves of a word are tried. The split literals keep the digits after \0
// from joining the octal escape. The names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldPrecisionTest,
    ::testing::Values(
        FieldCase{"ModelFirst20Of40", 27, "KYT SORVIK 480GB SSD REV B 0123456789ABC", &ModelText,
                  "KYT SORVIK 480GB SSD"},
        FieldCase{"ModelNulInLowByte", 27, std::string("KYT\0SORVIK", 10), &ModelText, "KYT"},
        FieldCase{"ModelNulInHighByte", 27, std::string("KY\0TSORVIK", 10), &ModelText, "KY"},
        FieldCase{"ModelNulFirst", 27, std::string("\0YT", 3), &ModelText, ""},
        FieldCase{"SerialAll20", 10, "SN0123456789ABCDEFGH", &SerialText, "SN0123456789ABCDEFGH"},
        FieldCase{"SerialNulInside", 10,
                  std::string("SN01\0"
                              "23",
                              7),
                  &SerialText, "SN01"},
        FieldCase{"FirmwareAll8", 23, "2.10    ", &FirmwareText, "2.10    "},
        FieldCase{"FirmwareNulInside", 23,
                  std::string("E1\0"
                              "3",
                              4),
                  &FirmwareText, "E1"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(DriveRecordFieldsTest, BytesAboveAsciiArriveAsTheirOwnCodes) {
    Sector identify{};
    // The literal is split because a hex escape would otherwise swallow the digit 1. Byte 0xE9 has
    // to arrive as the single character U+00E9, which decoding it as UTF-8 would not give.
    PutAta(identify, 23,
           "\xE9"
           "1");
    EXPECT_EQ(FirmwareText(identify.data()), QString::fromLatin1("\xE9"
                                                                 "1"));
}

TEST(DriveRecordFieldsTest, ConfigIdTextStopsAtNulAndAtEightBytes) {
    // All eight bytes are used and no terminator follows, so only the count can stop the reading.
    const char full[8] = {'2', 'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    EXPECT_EQ(ConfigIdText(full), "2ABCDEFG");
    const char shortId[8] = {'E', '1', '6', '\0', 'X', 'X', 'X', 'X'};
    EXPECT_EQ(ConfigIdText(shortId), "E16");
    const char none[8] = {};
    EXPECT_EQ(ConfigIdText(none), "");
}

TEST(DriveRecordFieldsTest, FillIdentityFieldsFromASimulatedDrive) {
    const Sector identify = simulated::IdentifyBuilder()
                                .model("KYT PELDON 240GB")
                                .serial("KYT0000123")
                                .firmware("1.13")
                                .worldWideName(0x5A1B2C3000000007ull)
                                .build();
    DriveRecord record;
    // Set beforehand to show that FillIdentityFields leaves the path alone.
    record.path = "kept";
    FillIdentityFields(record, identify.data(), 240057409536ull);
    // The sixteen characters come back with four spaces, because the field text is not trimmed to
    // its content.
    EXPECT_EQ(record.model, "KYT PELDON 240GB    ");
    EXPECT_EQ(record.serial.trimmed(), "KYT0000123");
    EXPECT_EQ(record.firmware.trimmed(), "1.13");
    EXPECT_EQ(record.wwnText, "5-a1-b2-c3 000000007");
    EXPECT_EQ(record.oui, "a1b2c3");
    EXPECT_EQ(record.capacityText, "240GB");
    // The size exceeds 32 bits, so the cast keeps only its remainder modulo 2^32, as CapacityLow
    // does.
    EXPECT_EQ(record.capacityLow, static_cast<uint32_t>(240057409536ull));
    EXPECT_EQ(0, std::memcmp(record.identify, identify.data(), 512));
    EXPECT_EQ(record.path, "kept");
}

// OuiText yields lowercase digits, so a constant with an uppercase letter could never equal a
// drive's OUI in an exact comparison.
TEST(SettingsTest, TheMakersOuiIsSixLowercaseHexDigits) {
    const std::string oui = settings::kMakerOui;
    ASSERT_EQ(oui.size(), 6u);
    for (char c : oui)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << oui;
}

} // namespace
