// Lines of the IDENTIFY report for hand-set words, each checked against the
// report's own column rules and the examples the layout gives.
#include "tests/reports/ReportFixture.h"

#include "ui/reports/IdentifyReportRow.h"

#include <ostream>
#include <string>

namespace {

// Checks how single rows of the IDENTIFY report are rendered. A test puts chosen values into the
// fixture's words, leaves the others at zero, builds the whole report and looks for one complete
// line in it. Where a line end or the next row matters, it searches the raw text across the CRLF
// instead. Bit fields run from a table of cases whose expected lines are assembled by bitLine, and
// the last test walks the row table itself with zero words.
std::string blanks(int n) {
    return std::string(n, ' ');
}

// ---- headings ----------------------------------------------------------------

TEST_F(IdentifyReportTest, HeadingsShowValuesFromColumn15AndLabelsFromColumn33) {
    set({{0, 0x0040}, {4, 0x1234}, {5, 0xbeef}, {50, 0xabcd}, {59, 0x0110}, {220, 0x0003}});
    const std::string report = build();
    EXPECT_TRUE(hasLine(report, "Word  00: (M)  0040h             General configuration"));
    // Words 4 and 5 share one heading, so this row reads two consecutive words.
    EXPECT_TRUE(hasLine(report, "Word  04: (X)  1234h beefh       Retired"));
    // The prefix up to "(M)" is 13 characters, so 20 blanks bring the label to column 33, counted
    // from 0. A heading without a value keeps the same label column as one with a value.
    EXPECT_TRUE(
        hasLine(report, "Word  10: (M)" + blanks(20) + "Serial number (20 ASCII characters)"));
    EXPECT_TRUE(hasLine(report, "Word  59: (M)  0110h"));
    EXPECT_TRUE(hasLine(report, "Word 108: (M)" + blanks(20) + "World wide name"));
    EXPECT_TRUE(hasLine(report, "Word 255: (M)  0000h             Integrity word"));
}

TEST_F(IdentifyReportTest, Word50ShowsItsValueWithoutTheLetterH) {
    set({{50, 0xabcd}});
    // A blank stands where the "h" would be, so the label still starts in column 33.
    EXPECT_TRUE(hasLine(build(), "Word  50: (M)  abcd              Capabilities"));
}

TEST_F(IdentifyReportTest, Word220PutsItsLabelInColumn35) {
    set({{220, 0x0003}});
    const std::string report = build();
    EXPECT_TRUE(hasLine(report, "Word 220: (O)  0003h               See 7.18.7.84"));
    // Measures the text in front of the label, so the column number in the test's name is proved
    // rather than counted by eye.
    EXPECT_EQ(std::string("Word 220: (O)  0003h               ").size(), 35u);
}

TEST_F(IdentifyReportTest, ValueRowsListTheirWords) {
    // Words 10 to 19 become 3130h to 3139h, a different value for each, so a skipped or swapped
    // word would show in the line.
    for (int i = 0; i < 10; ++i)
        words[10 + i] = static_cast<uint16_t>(0x3130 + i);
    set({{100, 0x0001}, {101, 0x0002}, {102, 0x0003}, {103, 0x0004}, {153, 0x0153}, {159, 0x0159}});
    const std::string report = build();
    EXPECT_TRUE(hasLine(report, "           F   3130h 3131h 3132h 3133h 3134h 3135h 3136h 3137h "
                                "3138h 3139h"));
    EXPECT_TRUE(hasLine(report, "           V   0001h  0002h  0003h  0004h"));
    // This row covers words 153 to 159: the first and the seventh value were set, and the five
    // between them stay zero. Its letter column is blank.
    EXPECT_TRUE(hasLine(report, blanks(15) + "0153h 0000h 0000h 0000h 0000h 0000h 0159h"));
}

// ---- bit fields ---------------------------------------------------------------

TEST_F(IdentifyReportTest, Word0And59AsTheLayoutShowsThem) {
    set({{0, 0x0040}, {59, 0x0110}});
    const std::string report = build();
    // 0040h has only bit 6 set, so bit 15 reads 0, bits 14:8 read 0000000 and bits 7:6 read 01.
    EXPECT_TRUE(
        hasLine(report, "           F   " + blanks(14) + "0b" + blanks(15) + "15 0 = ATA device"));
    EXPECT_TRUE(
        hasLine(report, "           X   " + blanks(8) + "0000000b" + blanks(13) + "14:8 Retired"));
    EXPECT_TRUE(
        hasLine(report, "           F   " + blanks(13) + "01b" + blanks(14) + "7:6 Obsolete"));
    // 0110h has bits 8 and 4 set: bit 8 reads 1, bits 15:9 read 0000000, and the low byte is shown
    // in hex as 10h instead of as bits.
    EXPECT_TRUE(hasLine(report, "           V   " + blanks(14) + "1b" + blanks(16) +
                                    "8 1 = Multiple sector setting is valid"));
    EXPECT_TRUE(
        hasLine(report, "           F   " + blanks(8) + "0000000b" + blanks(13) + "15:9 Reserved"));
    EXPECT_TRUE(hasLine(report, "           V   10h              7:0 xxh = Current setting for "
                                "number of logical sectors that shall be transferred per DRQ data "
                                "block on READ/WRITE Multiple commands"));
}

// One bit-field row to check. The expected bits are written out by hand and not computed from
// value, so the test does not repeat the arithmetic it is checking.
struct BitCase {
    int word;
    uint16_t value;
    char letter;
    const char* bits; // the field as it must read
    int gap;          // blanks between "b" and the bit specification
    const char* rest; // the bit specification and label
};

// Letter in column 11, the bits right-aligned in columns 15-29, "b", the
// bit specification ending in column 47.
std::string bitLine(const BitCase& c) {
    const std::string bits = c.bits;
    // For "11111" this puts 10 blanks before the bits, which then end in column 29 with "b" in
    // column 30. A gap of 12 starts "15-11" in column 43, so it ends in column 47.
    return blanks(11) + c.letter + "   " + blanks(15 - static_cast<int>(bits.size())) + bits + "b" +
           blanks(c.gap) + c.rest;
}

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the same
// namespace as BitCase. The word is written before std::hex and therefore stays decimal.
void PrintTo(const BitCase& c, std::ostream* os) {
    *os << "word " << c.word << " = " << std::hex << c.value << "h, " << c.rest;
}

class IdentifyBitRows : public IdentifyReportTest, public ::testing::WithParamInterface<BitCase> {};

TEST_P(IdentifyBitRows, FillTheFieldHighestBitFirst) {
    const BitCase& c = GetParam();
    words[c.word] = c.value;
    const std::string line = bitLine(c);
    // Checks the case itself before the report: "15-11" is 5 characters long, so it must start at
    // 47 - 5 + 1 = 43. A mistyped gap fails here instead of looking like a missing line.
    EXPECT_EQ(line.find(c.rest), 47u - std::string(c.rest).find(' ') + 1);
    EXPECT_TRUE(hasLine(build(), line));
}

// As an example, 3a5ch is 0011 1010 0101 1100 in binary, so bits 12:8 read 11010. Leading zeros
// are kept: bits 15:12 of 1020h read 0001, not 1.
INSTANTIATE_TEST_SUITE_P(
    ChosenWords, IdentifyBitRows,
    ::testing::Values(
        // The widest field fills the fifteen columns exactly.
        BitCase{169, 0xaaab, ' ', "101010101010101", 13, "15:1 Reserved"},
        BitCase{169, 0x0001, 'F', "1", 16,
                "0 1 = th Trim bit in the DATA SET MANAGEMENT is supported"},
        BitCase{63, 0xf800, 'F', "11111", 12, "15-11 Reserved"},
        BitCase{63, 0x0400, 'V', "1", 15, "10 1 = Multiword DMA mode 2 is selected"},
        BitCase{93, 0x3a5c, 'V', "11010", 13,
                "12:8 Device 1 HW reset result. Device 0 shall clear these bits to 0."},
        BitCase{93, 0x0006, 'V', "11", 14,
                "2:1 These bits indicate how Device 0 determined device number:"},
        BitCase{222, 0x1020, 'F', "0001", 12,
                "15:12 Transport Type - 0 = Parallel, 1 = Serial, 2-Fh = Reserved"},
        BitCase{160, 0x0abc, 'F', "101010111100", 13, "11:0 Maximum current in ma"},
        BitCase{209, 0x7fff, ' ', "11111111111111", 13,
                "13:0 Logical sector offset within the first physical sector where the first "
                "logical sector is placed"},
        BitCase{50, 0x3ffc, 'F', "111111111111", 13, "13:2  Reserved."},
        BitCase{128, 0x0100, 'V', "1", 16, "8 Master Password Capability 0 = High, 1 = Maximum"},
        BitCase{106, 0x000d, 'F', "1101", 14, "3:0 2^x logical sectors per physical sector"},
        BitCase{75, 0x001f, 'F', "11111", 14, "4:0 Maximum queue depth - 1"},
        BitCase{84, 0x0400, 'X', "10", 13, "10:9 1 = Obsolete"}),
    [](const ::testing::TestParamInfo<BitCase>& info) {
        // Some words appear in several cases, and GoogleTest needs unique names, so the index is
        // added to the word number.
        return "Word" + std::to_string(info.param.word) + "_" + std::to_string(info.index);
    });

// ---- bytes ----------------------------------------------------------------------

TEST_F(IdentifyReportTest, ByteRowsShowTheHighOrLowByte) {
    set({{89, 0x12fe}, {94, 0x80c0}, {255, 0x5aa5}});
    // The two bytes of each word differ, so a row that took the wrong half would fail: 12feh must
    // give 12h for bits 15:8 and feh for bits 7:0.
    const std::string report = build();
    EXPECT_TRUE(hasLine(report, blanks(15) + "12h             15:8 Reserved"));
    EXPECT_TRUE(hasLine(report, "           F   feh              7:0 Time required for Normal "
                                "Erase mode SECUIRYT ERASE UNIT command"));
    EXPECT_TRUE(hasLine(report, "           F   80h             15:8 Vendor's recommended "
                                "acoustic management value."));
    EXPECT_TRUE(hasLine(report, "           V   c0h              7:0 Current automatic acoustic "
                                "management value."));
    EXPECT_TRUE(hasLine(report, blanks(15) + "5ah             15:8 Checksum"));
    // The signature line ends the report.
    const std::string last = blanks(15) + "a5h              7:0 Signature\r\n";
    // Guards the subtraction below, which would wrap around if the report were shorter than its
    // last line.
    ASSERT_GE(report.size(), last.size());
    EXPECT_EQ(report.substr(report.size() - last.size()), last);
}

// ---- strings and the world-wide name ---------------------------------------------

TEST_F(IdentifyReportTest, StringsAreByteSwappedAndHaveNoBlankLineAfterThem) {
    // The first character of each pair goes into the high byte of its word: "SN" becomes 534eh,
    // and the final "2" with its padding blank becomes 3220h, as the value row at the end of this
    // test shows.
    setString(10, 20, "SN-0042");
    setString(23, 8, "1.0B");
    setString(27, 40, "RUVADUR TEST DRIVE");
    const std::string report = build();
    // 7 characters of a 20-character field leave 13 padding blanks, and the report must keep them.
    const std::string serial = blanks(15) + "SN-0042" + blanks(13);
    EXPECT_NE(report.find("\r\n" + serial + "\r\nWord  20:  X   "), std::string::npos);
    EXPECT_NE(report.find("\r\n" + blanks(15) + "1.0B    \r\nWord  27: (M)"), std::string::npos);
    EXPECT_NE(report.find("\r\n" + blanks(15) + "RUVADUR TEST DRIVE" + blanks(22) +
                          "\r\nWord  47: (M)  "),
              std::string::npos);
    // The value rows show the words as the drive sent them.
    EXPECT_TRUE(hasLine(report, "           F   534eh 2d30h 3034h 3220h 2020h 2020h 2020h 2020h "
                                "2020h 2020h"));
}

TEST_F(IdentifyReportTest, ANulByteCutsTheString) {
    setString(23, 8, "AB");
    words[24] = 0x4300; // "C" then NUL
    // "DE" lies behind the NUL and must not reappear after the cut. The expected line also ends
    // right after "ABC", without padding back to 8 characters.
    words[25] = 0x4445;
    EXPECT_NE(build().find("\r\n" + blanks(15) + "ABC\r\nWord  27:"), std::string::npos);
    words[23] = 0x0041; // NUL first: nothing after the fifteen blanks
    EXPECT_NE(build().find("\r\n" + blanks(15) + "\r\nWord  27:"), std::string::npos);
}

TEST_F(IdentifyReportTest, WorldWideNameShowsOuiAndUniqueId) {
    set({{108, 0x5001}, {109, 0x2345}, {110, 0x6789}, {111, 0xabcd}});
    const std::string report = build();
    // The four words give the hex digits 5 001234 56789abcd: the leading digit is dropped, the
    // next six form the OUI and the last nine the unique ID. The OUI therefore takes three digits
    // from word 108 and three from word 109.
    EXPECT_EQ(identifyreport::WorldWideName(words.data()), "00-12-34 56789abcd");
    EXPECT_NE(report.find("\r\n           F   00-12-34 56789abcd              IeeeOUI-UniqueID"
                          "\r\nWord 112: (O)"),
              std::string::npos);
    // The NAA nibble is not shown.
    words[108] = 0x5fed;
    EXPECT_EQ(identifyreport::WorldWideName(words.data()), "fe-d2-34 56789abcd");
}

// ---- all zeros ----------------------------------------------------------------------

TEST_F(IdentifyReportTest, AllZeroWordsShowZerosEverywhere) {
    const std::string report = build();
    std::size_t lines = 0;
    // Stops one short of the table size, because the last row is the end marker and has no line.
    for (std::size_t i = 0; i + 1 < identifyReportTableSize; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        const std::string line = identifyreport::BuildRowLine(row, words.data());
        ++lines;
        switch (row.kind) {
        case RowWords: {
            // The expected line comes from the row's own text with each "%04x" replaced by four
            // zeros. The replacement contains no percent sign, so searching again from the same
            // position moves on to the next conversion.
            std::string expected = row.text;
            for (std::size_t at = expected.find("%04x"); at != std::string::npos;
                 at = expected.find("%04x", at))
                expected.replace(at, 4, "0000");
            EXPECT_EQ(line, expected + "\r\n");
            break;
        }
        case RowBits:
            // Columns 15 to 29 hold the field, right-aligned: a 7-bit field is 8 blanks and 7
            // zeros.
            EXPECT_EQ(line.substr(15, 15),
                      blanks(15 - row.bitCount) + std::string(row.bitCount, '0'))
                << line;
            break;
        case RowByte:
            EXPECT_EQ(line.substr(15, 3), "00h") << line;
            break;
        case RowString:
            // No CRLF is expected here, unlike in the word rows. The empty text row that follows a
            // string or the world-wide name in the table ends the line, so removing that row would
            // run the next heading into it.
            EXPECT_EQ(line, blanks(15)) << line;
            break;
        case RowWwn:
            EXPECT_EQ(line, "           F   00-00-00 000000000              IeeeOUI-UniqueID");
            break;
        default:
            break;
        }
    }
    // Counts table rows, not printed lines: a string row and the empty row after it make one line
    // together.
    EXPECT_EQ(lines, 590u);
    EXPECT_TRUE(hasLine(report, "Word  60: (M)  0000h 0000h       Total number of user "
                                "addressable logical sectors (DWord)"));
    EXPECT_TRUE(hasLine(report, "Word  50: (M)  0000              Capabilities"));
}

} // namespace
