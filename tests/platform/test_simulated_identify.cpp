// IdentifyBuilder: the fields of IDENTIFY data where the drive code reads them.
#include "test_simulated_fixture.h"

using namespace simtest;

namespace {

// Joins two bytes, low byte first; i must be 0-255. Text fields hold their first character in the
// high byte, so "AB" reads as ('A' << 8) | 'B'.
uint16_t word(const simulated::Sector& s, int i) {
    return static_cast<uint16_t>(s[2 * i] | (s[2 * i + 1] << 8));
}

TEST(SimulatedIdentifyBuilder, StringsAreByteSwappedAndPaddedWithBlanks) {
    simulated::Sector s = simulated::IdentifyBuilder()
                              .model("KYT SV120 SSD")
                              .serial("ABC")
                              .firmware("SE1.03")
                              .build();
    // Model at bytes 54-93: the second character of each pair first.
    EXPECT_EQ(s[54], 'Y');
    EXPECT_EQ(s[55], 'K');
    EXPECT_EQ(s[56], ' ');
    EXPECT_EQ(s[57], 'T');
    // The 13-character model leaves the rest of its 40-byte field blank, up to this last pair.
    EXPECT_EQ(s[93], ' ');
    EXPECT_EQ(s[92], ' ');
    // Serial at 20-39, odd length: the last character pairs with a blank.
    EXPECT_EQ(word(s, 10), ('A' << 8) | 'B');
    EXPECT_EQ(word(s, 11), ('C' << 8) | ' ');
    EXPECT_EQ(word(s, 19), 0x2020);
    // Firmware at 46-53: byte 46 is the revision's second character.
    EXPECT_EQ(s[46], 'E');
    EXPECT_EQ(s[47], 'S');
    // Six characters fill words 23-25, leaving the last firmware word blank.
    EXPECT_EQ(word(s, 26), 0x2020);
}

TEST(SimulatedIdentifyBuilder, LongStringsAreCutToTheField) {
    // The model first: a firmware text too long must not spill into it.
    simulated::Sector s =
        simulated::IdentifyBuilder().model(std::string(45, 'M')).firmware("123456789").build();
    // Firmware has eight characters in words 23-26, so the '9' is dropped and word 27 still
    // belongs to the model.
    EXPECT_EQ(word(s, 26), ('7' << 8) | '8');
    EXPECT_EQ(word(s, 27), ('M' << 8) | 'M');
    EXPECT_EQ(word(s, 46), ('M' << 8) | 'M');
    // Words 27-46 take 40 of the 45 characters; the other five must not reach word 47.
    EXPECT_EQ(word(s, 47), 0) << "nor the model past word 46";
}

TEST(SimulatedIdentifyBuilder, WorldWideNameWithTheMostSignificantWordFirst) {
    simulated::Sector s = simulated::IdentifyBuilder().worldWideName(0x50123456789ABCDEull).build();
    EXPECT_EQ(word(s, 108), 0x5012);
    EXPECT_EQ(word(s, 109), 0x3456);
    EXPECT_EQ(word(s, 110), 0x789A);
    EXPECT_EQ(word(s, 111), 0xBCDE);
    // Each word is stored low byte first, so 0x5012 puts 0x12 at byte 216 and 0x50 at 217.
    EXPECT_EQ(s[217], 0x50); // the byte order the drive code reads
    EXPECT_EQ(s[216], 0x12);
    // Giving a name must also set bit 8 in words 87 and 84, which announces that the name is
    // present.
    EXPECT_TRUE(word(s, 87) & 0x0100);
    EXPECT_TRUE(word(s, 84) & 0x0100);
}

TEST(SimulatedIdentifyBuilder, NoWorldWideNameUntilOneIsGiven) {
    simulated::Sector s = simulated::IdentifyBuilder().build();
    EXPECT_FALSE(word(s, 87) & 0x0100);
    EXPECT_EQ(word(s, 108), 0);
    // Bits 15-14 must read 01 for the word to count as valid, with or without a name.
    EXPECT_EQ(word(s, 87) & 0xC000, 0x4000) << "word 87 valid";
}

TEST(SimulatedIdentifyBuilder, SectorCountsIn28And48BitWords) {
    // 234441648 is 0x0DF94BB0, below the 28-bit limit 0x0FFFFFFF, so both fields hold the same
    // count and word 102 stays 0.
    simulated::Sector s = simulated::IdentifyBuilder().sectors(234441648).build();
    EXPECT_EQ(word(s, 60) | (word(s, 61) << 16), 234441648u);
    EXPECT_EQ(word(s, 100) | (word(s, 101) << 16), 234441648u);
    EXPECT_EQ(word(s, 102), 0);
    simulated::Sector big = simulated::IdentifyBuilder().sectors(0x123456789AULL).build();
    // Plain truncation would give 0x0456789A, a believable but wrong size; the limit is stored
    // instead.
    EXPECT_EQ(word(big, 60) | (word(big, 61) << 16), 0x0FFFFFFFu) << "28-bit words saturate";
    EXPECT_EQ(word(big, 100), 0x789A);
    EXPECT_EQ(word(big, 101), 0x3456);
    EXPECT_EQ(word(big, 102), 0x0012);
}

TEST(SimulatedIdentifyBuilder, IntegrityWordMakesTheSumZero) {
    simulated::Sector s = simulated::IdentifyBuilder().model("X").word(200, 0xBEEF).build();
    // Signature 0xA5 is the low byte of word 255; the high byte is the checksum that brings all
    // 512 bytes to 0 modulo 256.
    EXPECT_EQ(s[510], 0xA5);
    uint8_t sum = 0;
    for (uint8_t b : s)
        sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
}

TEST(SimulatedIdentifyBuilder, ExplicitWord255IsKept) {
    simulated::Sector s = simulated::IdentifyBuilder().word(255, 0x1234).build();
    // A caller's own word 255 takes the place of the computed signature and checksum, which allows
    // a sector with a bad sum.
    EXPECT_EQ(word(s, 255), 0x1234);
}

TEST(SimulatedIdentifyBuilder, DefaultsDescribeASataSsd) {
    simulated::Sector s = simulated::IdentifyBuilder().build();
    // Bit 15 clear marks an ATA device.
    EXPECT_EQ(word(s, 0), 0x0040);
    EXPECT_EQ(word(s, 217), 1) << "non-rotating";
    EXPECT_TRUE(word(s, 82) & 0x0001) << "SMART";
    EXPECT_TRUE(word(s, 83) & 0x0400) << "48-bit";
    EXPECT_TRUE(word(s, 128) & 0x0001) << "security supported";
    EXPECT_FALSE(word(s, 128) & 0x0008) << "not frozen";
}

TEST(SimulatedIdentifyBuilder, WordsOutsideTheSectorAreIgnored) {
    // Valid indexes are 0-255, so these are the nearest ones outside on either side. Comparing
    // whole sectors also shows that the integrity word is still computed.
    simulated::Sector a = simulated::IdentifyBuilder().word(256, 1).word(-1, 1).build();
    EXPECT_EQ(a, simulated::IdentifyBuilder().build());
}

} // namespace
