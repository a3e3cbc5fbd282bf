// Rows the table does not hold, to show that the builder only fills the
// conversion a row's kind allows, reads no word beyond the last, and copies
// anything else as text.
#include "ui/reports/IdentifyReportLine.h"
#include "ui/reports/IdentifyReportRow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds hand-made rows to BuildRowLine one at a time and compares the text it returns. SetUp gives
// each word a value that contains its own index, so an expected string also shows which words were
// read. line() packs its arguments into a row and uses the words as they are at that moment, so a
// test needing other data changes them first. The last test calls SwapAtaString directly, without
// the fixture.
class MalformedRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < identifyreport::kIdentifyWords; ++i)
            words[i] = static_cast<uint16_t>(0x4100 + i); // "A" and the index
    }
    std::string line(uint8_t kind, uint8_t word, uint8_t param, uint8_t bitCount,
                     const char* text) {
        const IdentifyReportRow row{kind, word, param, bitCount, text};
        return identifyreport::BuildRowLine(row, words.data());
    }
    identifyreport::IdentifyWords words{};
};

TEST_F(MalformedRowsTest, WordsStopAtTheLastWord) {
    // Words 254 and 255 fill the first two conversions; there is no word 256, so the third stays
    // as written.
    EXPECT_EQ(line(RowWords, 254, 0, 0, "%04xh %04xh %04xh"), "41feh 41ffh %04xh\r\n");
}

TEST_F(MalformedRowsTest, WordsStopAfterTen) {
    // Ten words are filled in; the eleventh conversion stays although more words exist.
    EXPECT_EQ(line(RowWords, 0, 0, 0, "%04x%04x%04x%04x%04x%04x%04x%04x%04x%04x %04x"),
              "4100410141024103410441054106410741084109 %04x\r\n");
}

TEST_F(MalformedRowsTest, OtherConversionsStayText) {
    EXPECT_EQ(line(RowWords, 1, 0, 0, "%s %n %x %04xh %%"), "%s %n %x 4101h %%\r\n");
    EXPECT_EQ(line(RowText, 0, 0, 0, "%s%n%04x"), "%s%n%04x\r\n");
    // Word 3 is 0x4103, and param 1 picks its high byte, 41.
    EXPECT_EQ(line(RowByte, 3, 1, 0, "%s %02xh %02xh"), "%s 41h %02xh\r\n");
}

TEST_F(MalformedRowsTest, OnlyTheFirstSingleConversionIsFilled) {
    // Bits 1 and 0 of 0x4100 are both 0, and "00" is padded on the left to 15 characters.
    EXPECT_EQ(line(RowBits, 0, 1, 2, "%15sb %15sb"), std::string(13, ' ') + "00b %15sb\r\n");
    // The digits are those of words 108 to 111, 416c 416d 416e 416f, without the leading 4. This
    // kind adds no line end.
    EXPECT_EQ(line(RowWwn, 0, 0, 0, "%17s|%17s"), "16-c4-16 d416e416f|%17s");
}

TEST_F(MalformedRowsTest, BitFieldsOutsideTheWordAreLeftEmpty) {
    const std::string empty = std::string(15, ' ') + "b\r\n";
    // Param is the highest bit and the field runs downwards. Sixteen bits exceed the 15-character
    // field, 20 lies above bit 15, four bits from bit 2 would pass below bit 0, and a count of 0
    // selects nothing. Fifteen bits from bit 15 still work.
    EXPECT_EQ(line(RowBits, 0, 15, 16, "%15sb"), empty);
    EXPECT_EQ(line(RowBits, 0, 20, 1, "%15sb"), empty);
    EXPECT_EQ(line(RowBits, 0, 2, 4, "%15sb"), empty);
    EXPECT_EQ(line(RowBits, 0, 2, 0, "%15sb"), empty);
    EXPECT_EQ(identifyreport::BitField(0xffff, 15, 15), std::string(15, '1'));
}

TEST_F(MalformedRowsTest, StringsStopAtTheLastWord) {
    // 255 characters asked for from word 250: the six words that exist.
    const uint16_t tail[] = {0x4142, 0x4344, 0x4546, 0x4748, 0x494a, 0x4b4c};
    for (int i = 0; i < 6; ++i)
        words[250 + i] = tail[i];
    EXPECT_EQ(line(RowString, 250, 255, 0, "[%s]"), "[ABCDEFGHIJKL]");
    EXPECT_EQ(line(RowString, 0, 0, 0, "[%s]"), "[]");
}

TEST_F(MalformedRowsTest, NoTextAndUnknownKindsGiveNothing) {
    // A null text counts as empty, but the line end is still written; the end row and the unknown
    // kind 42 give not even that.
    EXPECT_EQ(line(RowText, 0, 0, 0, nullptr), "\r\n");
    EXPECT_EQ(line(RowBits, 0, 3, 2, nullptr), "\r\n");
    EXPECT_EQ(line(RowEnd, 0, 0, 0, "text"), "");
    EXPECT_EQ(line(42, 0, 0, 0, "%04x"), "");
}

TEST(SwapAtaString, WritesHighByteFirstAndANul) {
    const uint16_t words[] = {0x5255, 0x5641, 0x0044};
    // Three words make six characters, plus one for the closing NUL.
    char out[7];
    SwapAtaString(out, words, 3);
    // The length is passed explicitly because 0x0044 puts a NUL in the middle, where a plain C
    // string would stop.
    EXPECT_EQ(std::string(out, 7), std::string("RUVA\0D\0", 7));
    SwapAtaString(out, words, 0);
    EXPECT_EQ(out[0], '\0');
}

} // namespace
