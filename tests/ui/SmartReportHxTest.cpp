// The SMART report of PlatformHx drives: the whole report of a fixture
// sector, the table's data, the 16-bit values and the unnamed ids.
#include "SmartReportFixture.h"

#include "ui/QCSmartReadDataHX.h"
#include "ui/SmartAttributeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace smarttest;

namespace {

// Checks the text QCSmartReadDataHX builds from a 512-byte sector, first as a whole, then value by
// value and slot by slot, and last the attribute table behind it. Report() runs a sector through a
// new dialog and returns the full text; Line() formats one entry without the header. Expected
// texts are written with visible escapes that Expand() resolves, and Lines() and LineIds() cut a
// report up for comparison. A line is a 45-character label, a blank and the value, and the tests
// rely on that width. No dialog is shared between tests.
const SmartReportDrive kDrive = {"KYT H200 480GB", "HX0007", "5-a1-b2-c3 000000007"};

constexpr uint8_t kCurrent = 100; // never reported

// Every row of the table and one id it does not name (02h, in the middle);
// raw bytes past the first two and the reserved byte carry values that must
// not show.
const std::initializer_list<EntrySpec> kFixtureEntries = {
    {0x01, kCurrent, {0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x03, kCurrent, {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x04, kCurrent, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x05, kCurrent, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
    {0x09, kCurrent, {0xD2, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x0C, kCurrent, {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0xB8, kCurrent, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC3, kCurrent, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC4, kCurrent, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC5, kCurrent, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC6, kCurrent, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC7, kCurrent, {0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC8, kCurrent, {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC9, kCurrent, {0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xCA, kCurrent, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xCB, kCurrent, {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x02, kCurrent, {0xFF, 0xFF, 0x12, 0x34, 0x00, 0x00, 0x00}},
    {0xCC, kCurrent, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xCD, kCurrent, {0xB8, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xCE, kCurrent, {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xCF, kCurrent, {0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xD0, kCurrent, {0x96, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xD1, kCurrent, {0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xD3, kCurrent, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xD4, kCurrent, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xE8, kCurrent, {0x40, 0x42, 0x0F, 0x00, 0x00, 0x00, 0x00}},
    {0xE9, kCurrent, {0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
};

// Reviewed by hand from the report's rules.
const char kFixtureReport[] = R"txt(SMART READ DATA \r\n
\r\n
\tModelNumber\t: KYT H200 480GB\r\n
\tSerial Number\t: HX0007\r\n
\tWWN\t\t: 5-a1-b2-c3 000000007\r\n
\r\n
\tRevision: 65535\r\n
\tAttributes List\r\n
\t  1: SSD Raw Read Error Rate                 261\r\n
\t  3: SSD Spin Up Time                        10\r\n
\t  4: SSD Start Stop Count                    65535\r\n
\t  5: SSD Reallocated Sector Count            0\r\n
\t  9: SSD Power-On Hours                      1234\r\n
\t 12: SSD Power Cycle Count                   32768\r\n
\t184: SSD Initial Bad Block Count             1\r\n
\t195: SSD Program Failure Block Count         2\r\n
\t196: SSD Erase Failure Block Count           3\r\n
\t197: SSD Read Failure Block Count (Uncorr)   4\r\n
\t198: SSD Total Count of Read Sectors         256\r\n
\t199: SSD Total Count of Write Sectors        10000\r\n
\t200: SSD Total Count of Read Commands        100\r\n
\t201: SSD Total Count of Write Commands       1000\r\n
\t202: SSD Total Count of Error Bits           0\r\n
\t203: SSD Total Count of Read Sectors (Corr)  7\r\n
\t  2: Unrecognized Attribute                  65535\r\n
\t204: SSD Bad Block Full Flag                 1\r\n
\t205: SSD Maximum PE Count Specification      3000\r\n
\t206: SSD Minimum Erase Count                 11\r\n
\t207: SSD Maximum Erase Count                 300\r\n
\t208: SSD Average Erase Count                 150\r\n
\t209: SSD Remaining Life (%)                  90\r\n
\t211: SSD SATA Error Count CRC                0\r\n
\t212: SSD SATA Error Count Handshake          3\r\n
\t232: SSD Total Count of Write Sectors        16960\r\n
\t233: SSD Remaining Life (%)                  90\r\n
)txt";

// What is left when no slot is used: the eight header lines for revision 0.
const char kHeaderOnly[] = R"txt(SMART READ DATA \r\n
\r\n
\tModelNumber\t: KYT H200 480GB\r\n
\tSerial Number\t: HX0007\r\n
\tWWN\t\t: 5-a1-b2-c3 000000007\r\n
\r\n
\tRevision: 0\r\n
\tAttributes List\r\n
)txt";

// Passes the drive texts in, so no main dialog is needed. The text is returned by value and
// outlives the dialog.
QString Report(const std::vector<uint8_t>& sector) {
    QCSmartReadDataHX dialog(nullptr);
    dialog.BuildSmartReport(sector.data(), kDrive);
    return dialog.report;
}

// Calls the line formatter directly and so goes round the loop over the slots.
QString Line(const EntrySpec& spec) {
    const std::vector<uint8_t> sector = MakeSector(0, {spec});
    QCSmartReadDataHX dialog(nullptr);
    QString line;
    // The formatter takes the address of an entry's id byte. Slot 0 starts at offset 2, after the
    // two revision bytes.
    dialog.FormatAttributeLine(line, sector.data() + kEntryOffset);
    return line;
}

// Revision FFFFh must print as 65535, not as a negative number. Entry E8h shows the cut to 16
// bits: its bytes 40 42 0F would be 1000000 as a longer number, but the first two alone are 4240h,
// which is 16960.
TEST(HxReport, FixtureSectorGivesTheReviewedReport) {
    const std::vector<uint8_t> sector = MakeSector(0xFFFF, kFixtureEntries);
    EXPECT_EQ(Report(sector).toStdString(), Expand(kFixtureReport).toStdString());
}

struct ValueCase {
    std::array<uint8_t, 7> raw;
    // The rest of the line after its label: the separating blank, the number and the line end.
    const char* value;
};

// The low byte comes first: 05 01 is 5 + 1 * 256 = 261, where the other order would give 1281. The
// last two rows have values only above the first two bytes and so print 0.
const ValueCase kValueCases[] = {
    {{0x05, 0x01, 0, 0, 0, 0, 0}, " 261\r\n"},
    {{0x0A, 0x00, 0, 0, 0, 0, 0}, " 10\r\n"},
    {{0xFF, 0xFF, 0, 0, 0, 0, 0}, " 65535\r\n"},
    {{0x00, 0x00, 0x01, 0x00, 0, 0, 0}, " 0\r\n"}, // 10000h
    {{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, " 0\r\n"},
};

TEST(HxReport, ValueIsTheSixteenBitNumberOfTheFirstTwoRawBytes) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.value);
        // 09h is a named row. Cutting at 45 removes the label, whose width is the same in each
        // row.
        EXPECT_EQ(Line({0x09, 200, c.raw}).mid(45).toStdString(), c.value);
        // 02h has no row of its own and falls to the end row, which must give the same number,
        // 65535 included.
        EXPECT_EQ(Line({0x02, 200, c.raw}).mid(45).toStdString(), c.value) << "the end row's %d";
    }
}

// The label of these rows holds a %3u for the id and also a bare percent sign. Filling in the id
// must leave the second one alone.
TEST(HxReport, PercentInALabelIsPrintedAsItStands) {
    EXPECT_EQ(Line({0xD1, 0, {0x05, 0x01, 0, 0, 0, 0, 0}}).toStdString(),
              Expand(R"(\t209: SSD Remaining Life (%)                  261\r\n)").toStdString());
    EXPECT_EQ(Line({0xE9, 0, {0x00, 0x00, 0, 0, 0, 0, 0}}).toStdString(),
              Expand(R"(\t233: SSD Remaining Life (%)                  0\r\n)").toStdString());
}

// The name comes from the row with id 0 that closes the table. A value of zero does not suppress
// the line.
TEST(HxReport, UnnamedIdIsReportedWithItsValue) {
    EXPECT_EQ(Line({0x02, 0, {0, 0, 0, 0, 0, 0, 0}}).toStdString(),
              Expand(R"(\t  2: Unrecognized Attribute                  0\r\n)").toStdString());
}

// The 30 slots are empty here, yet the sector is not blank: MakeSector puts a used-looking entry
// at offset 2 + 12 * 30 = 362, which must not turn up.
TEST(HxReport, FirstEntryEmptyGivesTheHeaderAlone) {
    EXPECT_EQ(Report(MakeSector(0, {})), Expand(kHeaderOnly));
}

TEST(HxReport, EmptySlotsAreSkippedAndTheListEndsAfterThirty) {
    // The middle slot has a current value of 1 but id 0, and it is the id that makes it empty.
    std::vector<uint8_t> sector = MakeSector(0, {{0x09, 1, {}}, {0x00, 1, {}}, {0x0C, 1, {}}});
    EXPECT_EQ(LineIds(Lines(Report(sector))), (std::vector<int>{0x09, 0x0C}));

    sector = MakeSector(0, {});
    // Fills each slot with the same id and the slot number as its value. Equal ids must not be
    // merged.
    for (int i = 0; i < kEntries; ++i)
        PutEntry(sector, i, {0xE9, 0, {static_cast<uint8_t>(i), 0, 0, 0, 0, 0, 0}});
    const std::vector<QString> lines = Lines(Report(sector));
    ASSERT_EQ(lines.size(), 8u + kEntries);
    // Slot 29 is the last one. Had the bytes after it been read as an entry, the final line would
    // be that of 09h with 4660.
    EXPECT_TRUE(lines.back().endsWith(" 29\r\n"));
}

// A real drive's table: two empty slots, then 203 (a named attribute here)
// and 240, listed after the twenty before the holes, in slot order.
TEST(HxReport, AttributesAfterEmptySlotsOfARealDriveAreListed) {
    const std::vector<QString> lines = Lines(Report(MakeSectorWithHoles()));
    std::vector<int> expected(std::begin(kBeforeHoleIds), std::end(kBeforeHoleIds));
    // Twenty ids before the holes and two after them, in the order of their slots.
    expected.insert(expected.end(), std::begin(kAfterHoleIds), std::end(kAfterHoleIds));
    EXPECT_EQ(LineIds(lines), expected);
    // Must hold before the lines are picked by position: 8 + 22 = 30.
    ASSERT_EQ(lines.size(), 8u + expected.size());
    // 2Ah is 42. The next check reads 10 27 as 2710h, which is 10000.
    EXPECT_EQ(lines[lines.size() - 2].toStdString(),
              Expand(R"(\t203: SSD Total Count of Read Sectors (Corr)  42\r\n)").toStdString());
    EXPECT_EQ(lines.back().toStdString(),
              Expand(R"(\t240: Unrecognized Attribute                  10000\r\n)").toStdString());
}

// Holes anywhere, the last slot used: every used slot in order, and the bytes
// after the 30th entry (which look like a used entry) never read.
TEST(HxReport, HolesBeforeTheLastSlotAndNothingPastIt) {
    std::vector<uint8_t> sector = MakeSector(0, {});
    std::vector<int> expected;
    for (int i = 0; i < kEntries; ++i) {
        // Makes slots 2, 6, 10, 14, 18, 22, 26 and 28 empty. Slot 29 stays used and comes right
        // after a hole.
        const bool hole = i % 4 == 2 || i == 28;
        // Used ids run from C0h to DDh and differ from each other, so a line that is lost or out
        // of order shows.
        const uint8_t id = hole ? 0 : static_cast<uint8_t>(0xC0 + i);
        PutEntry(sector, i, {id, 1, {static_cast<uint8_t>(i), 0, 0, 0, 0, 0, 0}});
        if (!hole)
            expected.push_back(id);
    }
    const std::vector<QString> lines = Lines(Report(sector));
    EXPECT_EQ(LineIds(lines), expected);
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().endsWith(" 29\r\n"));
}

// Null data clears an earlier report here, while QCSmartReadData keeps its old text in the same
// case.
TEST(HxReport, NoDataEmptiesTheReport) {
    QCSmartReadDataHX dialog(nullptr);
    const std::vector<uint8_t> sector = MakeSector(0, {});
    dialog.BuildSmartReport(sector.data(), kDrive);
    // Shows that there was text to clear; a new dialog's report is empty anyway.
    ASSERT_FALSE(dialog.report.isEmpty());
    dialog.BuildSmartReport(nullptr, kDrive);
    EXPECT_TRUE(dialog.report.isEmpty());
}

struct NamedId {
    uint32_t id;
    const char* name;
};

// The table as the report's attribute list gives it, transcribed here apart
// from the code.
const NamedId kHxNames[] = {
    {0x01, "SSD Raw Read Error Rate"},
    {0x03, "SSD Spin Up Time"},
    {0x04, "SSD Start Stop Count"},
    {0x05, "SSD Reallocated Sector Count"},
    {0x09, "SSD Power-On Hours"},
    {0x0C, "SSD Power Cycle Count"},
    {0xB8, "SSD Initial Bad Block Count"},
    {0xC3, "SSD Program Failure Block Count"},
    {0xC4, "SSD Erase Failure Block Count"},
    {0xC5, "SSD Read Failure Block Count (Uncorr)"},
    {0xC6, "SSD Total Count of Read Sectors"},
    {0xC7, "SSD Total Count of Write Sectors"},
    {0xC8, "SSD Total Count of Read Commands"},
    {0xC9, "SSD Total Count of Write Commands"},
    {0xCA, "SSD Total Count of Error Bits"},
    {0xCB, "SSD Total Count of Read Sectors (Corr)"},
    {0xCC, "SSD Bad Block Full Flag"},
    {0xCD, "SSD Maximum PE Count Specification"},
    {0xCE, "SSD Minimum Erase Count"},
    {0xCF, "SSD Maximum Erase Count"},
    {0xD0, "SSD Average Erase Count"},
    {0xD1, "SSD Remaining Life (%)"},
    {0xD3, "SSD SATA Error Count CRC"},
    {0xD4, "SSD SATA Error Count Handshake"},
    {0xE8, "SSD Total Count of Write Sectors"},
    {0xE9, "SSD Remaining Life (%)"},
    {0x00, "Unrecognized Attribute"},
};

// Compares the table row by row with the list above, the closing row with id 0 included.
TEST(SmartAttributeTableData, HxRowsAreTheListInOrder) {
    const size_t rows = sizeof kHxNames / sizeof kHxNames[0];
    // Stops the test when the sizes differ, since the loop uses the list's count to index the
    // table.
    ASSERT_EQ(smartAttributeTableHxSize, rows);
    for (size_t i = 0; i < rows; ++i) {
        SCOPED_TRACE(kHxNames[i].name);
        EXPECT_EQ(smartAttributeTableHx[i].id, kHxNames[i].id);
        // The label is a format and keeps its %3u. That is three characters long, like the id that
        // replaces it, so the width does not change when the id is filled in.
        std::string label = std::string("\t%3u: ") + kHxNames[i].name;
        // Pads with blanks to the column where the value part starts. The longest name has 38
        // characters, 44 with the six in front, so none is cut.
        label.resize(45, ' ');
        EXPECT_EQ(smartAttributeTableHx[i].label, label);
        EXPECT_NE(smartAttributeTableHx[i].formatter, nullptr);
    }
}

} // namespace
