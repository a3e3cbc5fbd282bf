// The SMART report of PlatformSorvik drives: the whole report of a fixture
// sector, the filter, the attribute table's data, the values at their widths'
// limits and attribute C6h's dependence on the controller generation.
#include "SmartReportFixture.h"

#include "engine/QCDevice.h"
#include "ui/QCSmartReadData.h"
#include "ui/SmartAttributeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace smarttest;

namespace {

// Checks the report of QCSmartReadData: the whole text of a full sector, the same with unlisted
// attributes hidden, the handling of empty slots, and single values at their limits.
// SorvikReportTest offers Report() for a full text and Value() for the part of one line after its
// label. The one piece of shared state is the global smartControllerGeneration, which decides how
// attribute C6h is read; a test that depends on it sets it before formatting, and the fixture
// restores it. The last two tests build no report and compare the attribute table and the filter
// list with a separate transcript.
const SmartReportDrive kDrive = {"KYT S100 240GB", "SN000042", "5-a1-b2-c3 000000042"};

// Raw bytes for entries whose text comes from the current value. If they leaked into a line, they
// would show as large numbers or as ff.
const std::array<uint8_t, 7> kJunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Raw bytes for entries where only the id or the current value matters.
const std::array<uint8_t, 7> kNone = {0, 0, 0, 0, 0, 0, 0};

// Every formatter of the table once (B6h shares ACh's), one id the table does
// not name, 30 entries in all. Entries whose value is the current value carry
// raw bytes that must not show; raw values carry bytes above their width.
const std::initializer_list<EntrySpec> kFixtureEntries = {
    {0x01, 100, kJunk},
    {0x05, 7, kJunk},
    {0x09, 100, {0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x0C, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03}},
    {0x0D, 5, kJunk},
    {0x64, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0xAA, 100, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
    {0xAB, 100, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xAC, 100, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xAE, 100, {0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xB1, 100, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xB5, 100, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
    {0xB8, 100, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
    {0xBB, 100, {0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00}},
    {0xC2, 100, {0x1E, 0x00, 0x3C, 0x00, 0x14, 0x00, 0xFF}},
    {0xC3, 200, kJunk},
    {0xC4, 100, {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC6, 100, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {0xC7, 100, {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xC9, 120, kJunk},
    {0xCC, 0, kJunk},
    {0xE6, 1, kJunk},
    {0xE7, 98, kJunk},
    {0xE8, 100, {0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xE9, 100, {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00}},
    {0xEA, 100, {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
    {0xEB, 250, kJunk},
    {0xF1, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}},
    {0xF2, 100, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
    {0xFE, 9, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAB}},
};

// Prints as 257, which is 1 * 256 + 1.
constexpr uint16_t kFixtureRevision = 0x0101;

// Reviewed by hand from the report's rules: labels of 45 characters with the
// id in three columns; the controller generation is 2.
const char kFixtureReport[] = R"txt(SMART READ DATA \r\n
\r\n
\tModelNumber\t: KYT S100 240GB\r\n
\tSerial Number\t: SN000042\r\n
\tWWN\t\t: 5-a1-b2-c3 000000042\r\n
\r\n
\tRevision: 257\r\n
\tAttributes List\r\n
\t  1: SSD Raw Read Error Rate                Normalized Rate: 100 total ECC and RAISE errors\r\n
\t  5: SSD Retired Block Count                Reserve blocks remaining:   7%\r\n
\t  9: SSD Power-On Hours                     Total hours power on: 4660\r\n
\t 12: SSD Power Cycle Count                  Count of power on/off cycles: 4294967295\r\n
\t 13: SSD Soft Read Error Rate               Normalized Rate:   5\r\n
\t100: SSD GBytes Erased                      Flash memory erases across the entire drive: 72057594037927935 GB\r\n
\t170: SSD Number of Remaining Spares         Number of reserve Flash memory blocks: 2147483648\r\n
\t171: SSD Program Fail Count                 Total number of Flash program operation failures: 1\r\n
\t172: SSD Erase Fail Count                   Total number of Flash erase operation failures: 2\r\n
\t174: SSD Unexpected power loss count        Total number of unexpected power loss: 10000\r\n
\t177: SSD Wear Range Delta                   Delta between most-worn and least-worn Flash blocks: 256\r\n
\t181: SSD Program Fail Count                 Total number of Flash program operation failures: 65536\r\n
\t184: SSD End to End Error Detection         I/O errors detected during reads from flash memory: 16777216\r\n
\t187: SSD Reported Uncorrectable Errors      Uncorrectable RAISE errors reported to the host for all data access: 65535\r\n
\t194: SSD Temperature Monitoring             Current: 30  High: 60 Low: 20\r\n
\t195: SSD ECC On-the-fly Count               Normalized Rate: 200 \r\n
\t196: SSD Reallocation Event Count           Total number of reallocated Flash blocks: 5\r\n
\t198: SSD Uncorrectable Sector Count         Total number of uncorrectable errors when reading/writing a sector: 131073\r\n
\t199: SSD SATA R-Errors Error Count          Current SATA RError count: 10\r\n
\t201: SSD Uncorrectable Soft Read Error Rate Normalized Rate: 120\r\n
\t204: SSD Soft ECC Correction Rate (RAISE)   Normalized Rate: 0\r\n
\t230: SSD Life Curve Status                  Current state of drive operation based upon the Life Curve: 1\r\n
\t231: SSD Life Left                          Approximate SDD life Remaining: 98%\r\n
\t232: SSD Available Reserved Space           Amount of Flash memory space in reserve (GB): 120\r\n
\t233: SSD Internal Reserved                  67305985\r\n
\t234: SSD Internal Reserved                  4294967294\r\n
\t235: SSD Power Fail Backup Health           Power Fail Backup Health in mSec: 250\r\n
\t241: SSD Lifetime writes from host          lifetime writes 4294967295 GB\r\n
\t242: SSD Lifetime reads from host           lifetime reads 2147483648 GB\r\n
\t254: Unrecognized Attribute                 Value:   9 Raw Data: 01 02 03 04 05 06 ab\r\n
)txt";

// The first eight lines of the fixture report, for sectors with revision 0101h and no used slot.
const char kHeaderRevision257[] = R"txt(SMART READ DATA \r\n
\r\n
\tModelNumber\t: KYT S100 240GB\r\n
\tSerial Number\t: SN000042\r\n
\tWWN\t\t: 5-a1-b2-c3 000000042\r\n
\r\n
\tRevision: 257\r\n
\tAttributes List\r\n
)txt";

// Sets the controller generation the engine's GetSmartData would leave, and
// puts the old one back.
class SorvikReportTest : public ::testing::Test {
protected:
    // The generation is a global that outlives a test, so its value is kept before the test body
    // can change it.
    void SetUp() override { savedGeneration = smartControllerGeneration; }
    // GoogleTest also runs this after a failed ASSERT in the body, so a failing test does not pass
    // its generation on to the next one.
    void TearDown() override { smartControllerGeneration = savedGeneration; }

    // Builds in a new dialog each time, so no text of an earlier report can remain. The drive
    // texts are passed in and no main dialog is needed.
    QString Report(const std::vector<uint8_t>& sector, bool hide = false) {
        QCSmartReadData dialog(nullptr);
        // Has to be set before building, because the filter acts while the lines are written.
        dialog.hideUnlisted = hide;
        dialog.BuildSmartReport(sector.data(), kDrive);
        return dialog.report;
    }

    // The value text of one entry's line (the line after its 45-character label).
    QString Value(const EntrySpec& spec) {
        std::vector<uint8_t> sector = MakeSector(0, {spec});
        // Leaves hideUnlisted as a new dialog has it and relies on that being off; otherwise the
        // cases for 02h and FFh would give no text.
        QCSmartReadData dialog(nullptr);
        QString line;
        dialog.FormatAttributeLine(line, sector.data() + kEntryOffset);
        // Labels are exactly 45 characters, which the table test checks, and here the value text
        // follows without another blank. For a line shorter than that, mid() gives an empty
        // string.
        return line.mid(45);
    }

    int savedGeneration = 0;
};

TEST_F(SorvikReportTest, FixtureSectorGivesTheReviewedReport) {
    // Needed for the line of C6h: its bytes 01 00 02 00 give 131073 only for generation 2, and 1
    // for the others tested.
    smartControllerGeneration = 2;
    const std::vector<uint8_t> sector = MakeSector(kFixtureRevision, kFixtureEntries);
    EXPECT_EQ(Report(sector).toStdString(), Expand(kFixtureReport).toStdString());
}

// The expected text is the fixture report with three lines taken out, not a second transcript, so
// the two cannot drift apart.
TEST_F(SorvikReportTest, HidingDropsExactlyE9hEAhAndUnnamedIds) {
    smartControllerGeneration = 2;
    const std::vector<uint8_t> sector = MakeSector(kFixtureRevision, kFixtureEntries);
    std::vector<QString> expected = Lines(Expand(kFixtureReport));
    // The tab and the colon are part of each prefix, so only the id column can match and not a
    // number within a value.
    const std::vector<QString> dropped = {"\t233: ", "\t234: ", "\t254: "};
    // remove_if moves the kept lines to the front in their old order, and erase cuts off the rest.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [&](const QString& line) {
                                      return std::any_of(dropped.begin(), dropped.end(),
                                                         [&](const QString& start) {
                                                             return line.startsWith(start);
                                                         });
                                  }),
                   expected.end());
    // Makes sure that each prefix took out one line. One that matched nothing would leave the list
    // too long.
    ASSERT_EQ(expected.size(), Lines(Expand(kFixtureReport)).size() - 3);
    EXPECT_EQ(Lines(Report(sector, true)), expected);
}

struct FilterCase {
    uint8_t id;
    // False for two kinds of id: E9h and EAh, which the table names but the filter leaves out, and
    // ids without a row.
    bool shownWhenHiding;
};

// B6h is tried here because the fixture sector leaves it out.
const FilterCase kFilterCases[] = {
    {0x01, true},  {0x05, true},  {0xB6, true},  {0xC6, true},  {0xF2, true},
    {0xE9, false}, {0xEA, false}, {0x02, false}, {0xFE, false}, {0xFF, false},
};

// Each sector has one used entry, so a report is nine lines with it and eight without it.
TEST_F(SorvikReportTest, FilterKeepsListedIdsOnlyAndClearListsEveryUsedEntry) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.id);
        const std::vector<uint8_t> sector = MakeSector(1, {{c.id, 50, kNone}});
        const QString shown = Report(sector, false);
        const QString hidden = Report(sector, true);
        EXPECT_EQ(Lines(shown).size(), 9u) << "header and one line, filter off";
        EXPECT_EQ(Lines(hidden).size(), c.shownWhenHiding ? 9u : 8u);
        if (c.shownWhenHiding) {
            // Hiding may only drop lines. One that stays must read the same as with the filter
            // off.
            EXPECT_EQ(hidden, shown);
        }
    }
}

// The end row prints the current value in three columns and then the seven raw bytes in sector
// order, two hex digits each. The seventh byte is shown even when it is zero.
TEST_F(SorvikReportTest, UnnamedIdIsReportedWithItsRawBytes) {
    const std::vector<uint8_t> sector =
        MakeSector(1, {{0xFE, 100, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00}}});
    const std::vector<QString> lines = Lines(Report(sector));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.back().toStdString(), Expand(R"(\t254: Unrecognized Attribute                 )"
                                                 R"(Value: 100 Raw Data: 01 02 03 04 05 06 00\r\n)")
                                              .toStdString());
}

// With no used slot the report stops after the header, and the 09h entry that MakeSector leaves
// behind the slots must not appear.
TEST_F(SorvikReportTest, FirstEntryEmptyGivesTheHeaderAlone) {
    EXPECT_EQ(Report(MakeSector(0x0101, {})), Expand(kHeaderRevision257));
}

TEST_F(SorvikReportTest, AnEmptySlotIsSkippedAndTheEntriesAfterItListed) {
    // The middle entry has a current value and raw bytes of FFh but id 0, so it must give no line
    // and must not end the list.
    const std::vector<uint8_t> sector =
        MakeSector(0x0101, {{0x09, 100, kNone}, {0x00, 100, kJunk}, {0x0C, 100, kNone}});
    const std::vector<QString> lines = Lines(Report(sector));
    // Guards the two lookups by position below; the first entry line has index 8.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(lines[8].startsWith("\t  9: SSD Power-On Hours"));
    EXPECT_TRUE(lines[9].startsWith("\t 12: SSD Power Cycle Count"));
}

// A real drive's table: two empty slots, then 203 and 240, which the report
// lists after the twenty before the holes, in slot order.
TEST_F(SorvikReportTest, AttributesAfterEmptySlotsOfARealDriveAreListed) {
    const std::vector<QString> lines = Lines(Report(MakeSectorWithHoles()));
    std::vector<int> expected(std::begin(kBeforeHoleIds), std::end(kBeforeHoleIds));
    expected.insert(expected.end(), std::begin(kAfterHoleIds), std::end(kAfterHoleIds));
    // The twenty ids before the holes and the two after them, with nothing for the holes.
    EXPECT_EQ(LineIds(lines), expected);
    ASSERT_EQ(lines.size(), 8u + expected.size());
    // CBh has a name in the HX table but none here, so it is listed through the end row with its
    // bytes. The same 2Ah that reads 42 in the HX report stays 2a.
    EXPECT_EQ(lines[lines.size() - 2].toStdString(),
              Expand(R"(\t203: Unrecognized Attribute                 )"
                     R"(Value: 100 Raw Data: 2a 00 00 00 00 00 00\r\n)")
                  .toStdString());
    // The bytes keep their order: 10 27 is printed as it lies in the sector and not joined to
    // 10000.
    EXPECT_EQ(lines.back().toStdString(), Expand(R"(\t240: Unrecognized Attribute                 )"
                                                 R"(Value: 100 Raw Data: 10 27 00 00 00 00 00\r\n)")
                                              .toStdString());
    // Neither is a listed attribute: hiding the unlisted ones drops them, and
    // the holes still end nothing.
    std::vector<int> listed;
    // Counts 01h as listed whatever InFilterList answers, since its line stays in the report when
    // hiding is on.
    for (int id : expected)
        if (id == 0x01 || smartreport::InFilterList(static_cast<uint32_t>(id)))
            listed.push_back(id);
    // Makes sure that the sector puts the filter to work. ADh, B7h, CBh and F0h have no row in the
    // table, so 18 of the 22 ids should stay.
    ASSERT_LT(listed.size(), expected.size());
    EXPECT_EQ(LineIds(Lines(Report(MakeSectorWithHoles(), true))), listed);
}

// Holes anywhere, the last slot used: every used slot in order, and the
// bytes after the 30th entry (which look like a used entry) never read.
TEST_F(SorvikReportTest, HolesBeforeTheLastSlotAndNothingPastIt) {
    std::vector<uint8_t> sector = MakeSector(0x0101, {});
    std::vector<int> expected;
    for (int i = 0; i < kEntries; ++i) {
        // The very first slot is empty, so an empty start must not end the report. Slots 27 and 28
        // make a double hole right before the last one.
        const bool hole = i == 0 || i == 13 || i == 27 || i == 28;
        // Ids run from 81h in slot 1 to 9Dh in slot 29. None has a row in this table, so each line
        // comes from the end row, and only the ids tell the lines apart.
        const uint8_t id = hole ? 0 : static_cast<uint8_t>(0x80 + i);
        PutEntry(sector, i, {id, 10, kNone});
        if (!hole)
            expected.push_back(id);
    }
    EXPECT_EQ(LineIds(Lines(Report(sector))), expected);
    // Checks the set-up itself: the last id is 80h + 29 = 9Dh, so slot 29 really was used.
    EXPECT_EQ(expected.back(), 0x80 + kEntries - 1);
}

TEST_F(SorvikReportTest, ThirtyEntriesGiveThirtyLinesAndNothingPastThem) {
    std::vector<uint8_t> sector = MakeSector(0x0101, {});
    // Gives slot i the id i + 1, from 1 to 30, so a line's id tells which slot it came from.
    for (int i = 0; i < kEntries; ++i)
        PutEntry(sector, i, {static_cast<uint8_t>(0x01 + i), 10, kNone});
    // MakeSector left a used-looking entry (09h) right after the 30th.
    const std::vector<QString> lines = Lines(Report(sector));
    ASSERT_EQ(lines.size(), 8u + kEntries);
    // Id 30 belongs to the last slot. A read beyond it would put a line for id 9 at the end.
    EXPECT_TRUE(lines.back().startsWith("\t 30: Unrecognized Attribute"));
}

// Entries are not looked up or merged by id: each used slot makes its own line, and the values 1
// and 2 show that slot order is kept.
TEST_F(SorvikReportTest, AnIdCarriedTwiceGetsTwoLines) {
    const std::vector<uint8_t> sector = MakeSector(
        1, {{0x09, 100, {0x01, 0, 0, 0, 0, 0, 0}}, {0x09, 100, {0x02, 0, 0, 0, 0, 0, 0}}});
    const std::vector<QString> lines = Lines(Report(sector));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(lines[8].endsWith("Total hours power on: 1\r\n"));
    EXPECT_TRUE(lines[9].endsWith("Total hours power on: 2\r\n"));
}

struct LimitCase {
    // Names the case in a failure message, since several cases share an id.
    const char* what;
    EntrySpec entry;
    // The text expected after the 45-character label, line end included.
    const char* value;
};

// Widths depend on the attribute. 09h reads four raw bytes, BBh two, and 64h seven, so a lone 01
// in the seventh byte is 2 to the 48th, 281474976710656. C2h holds three 16-bit numbers, low byte
// first: FF FF, 00 80 and 01 00 are 65535, 32768 and 1. F2h reads four bytes, so the 01 in the
// fifth adds nothing.
const LimitCase kLimitCases[] = {
    {"raw32 largest",
     {0x09, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "Total hours power on: 4294967295\r\n"},
    {"raw32 sign bit is no sign",
     {0xC7, 0, {0x00, 0x00, 0x00, 0x80, 0, 0, 0}},
     "Current SATA RError count: 2147483648\r\n"},
    {"raw32 zero",
     {0xC4, 0, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
     "Total number of reallocated Flash blocks: 0\r\n"},
    {"raw16 largest, upper bytes ignored",
     {0xBB, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "Uncorrectable RAISE errors reported to the host for all data access: 65535\r\n"},
    {"raw56 reserved byte alone",
     {0x64, 0, {0, 0, 0, 0, 0, 0, 0x01}},
     "Flash memory erases across the entire drive: 281474976710656 GB\r\n"},
    {"raw56 48-bit largest",
     {0x64, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
     "Flash memory erases across the entire drive: 281474976710655 GB\r\n"},
    {"raw56 largest",
     {0x64, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "Flash memory erases across the entire drive: 72057594037927935 GB\r\n"},
    {"F1h largest 32-bit, %lld",
     {0xF1, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "lifetime writes 4294967295 GB\r\n"},
    {"F2h sign bit, %lld",
     {0xF2, 0, {0x00, 0x00, 0x00, 0x80, 0x01, 0, 0}},
     "lifetime reads 2147483648 GB\r\n"},
    {"temperatures largest",
     {0xC2, 0, {0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00, 0xFF}},
     "Current: 65535  High: 32768 Low: 1\r\n"},
    {"current zero in three columns",
     {0x01, 0, kJunk},
     "Normalized Rate:   0 total ECC and RAISE errors\r\n"},
    {"current largest", {0x05, 255, kJunk}, "Reserve blocks remaining: 255%\r\n"},
    {"current in %u", {0xE7, 255, kJunk}, "Approximate SDD life Remaining: 255%\r\n"},
    {"end row all ones",
     {0xFF, 255, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "Value: 255 Raw Data: ff ff ff ff ff ff ff\r\n"},
    {"end row zeros", {0x02, 0, kNone}, "Value:   0 Raw Data: 00 00 00 00 00 00 00\r\n"},
};

TEST_F(SorvikReportTest, ValuesAtTheirWidthsLimits) {
    // A set value makes the cases run the same whatever the global held before. None of them uses
    // C6h.
    smartControllerGeneration = 1;
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Value(c.entry).toStdString(), c.value);
    }
}

struct GenerationCase {
    // Includes 0 and 3, to show that only the value 2 itself widens the count and not each value
    // from 2 upward.
    int generation;
    std::array<uint8_t, 7> raw;
    const char* count;
};

// With 01 00 02 00, four bytes give 1 + 2 * 65536 = 131073 and the first two alone give 1. With
// FFh throughout, the limits are 4294967295 and 65535, so the bytes after the fourth never count.
const GenerationCase kGenerationCases[] = {
    {2, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, "131073"},
    {1, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, "1"},
    {0, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, "1"},
    {3, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, "1"},
    {2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
    {1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "65535"},
};

TEST_F(SorvikReportTest, C6hReadsThirtyTwoBitsOnlyForControllerGenerationTwo) {
    for (const GenerationCase& c : kGenerationCases) {
        SCOPED_TRACE(c.generation);
        // Set before Value() is called, because the generation is looked at while the line is
        // formatted. TearDown puts the old value back after the loop.
        smartControllerGeneration = c.generation;
        EXPECT_EQ(Value({0xC6, 100, c.raw}),
                  QString("Total number of uncorrectable errors when reading/writing a sector: "
                          "%1\r\n")
                      .arg(c.count));
    }
}

// Null data is ignored: a new dialog keeps its empty report and a filled one its old text. The HX
// dialog differs and clears its report.
TEST_F(SorvikReportTest, NoDataLeavesTheReportAsItWas) {
    QCSmartReadData dialog(nullptr);
    dialog.BuildSmartReport(nullptr, kDrive);
    EXPECT_TRUE(dialog.report.isEmpty());
    const std::vector<uint8_t> sector = MakeSector(0x0101, {});
    dialog.BuildSmartReport(sector.data(), kDrive);
    // The second call comes after a real report, so that text left in place can be told from text
    // never written.
    dialog.BuildSmartReport(nullptr, kDrive);
    EXPECT_EQ(dialog.report, Expand(kHeaderRevision257));
}

// E9h has a row in the table but is not in the filter list, so with hiding on the formatter has to
// give nothing for it.
TEST_F(SorvikReportTest, HiddenEntryGivesAnEmptyLine) {
    QCSmartReadData dialog(nullptr);
    dialog.hideUnlisted = true;
    const std::vector<uint8_t> sector = MakeSector(0, {{0xE9, 1, kJunk}});
    // Starts with text in it, so the test sees that the formatter itself empties the line and does
    // not just leave it alone.
    QString line = "left over";
    dialog.FormatAttributeLine(line, sector.data() + kEntryOffset);
    EXPECT_TRUE(line.isEmpty());
}

// The table as the report's attribute list gives it, transcribed here apart
// from the code: id and name in order, then the end row.
struct NamedId {
    // Tells rows apart where names repeat: ABh and B5h share one name, ACh and B6h another, and
    // E9h and EAh a third. Zero marks the end row.
    uint32_t id;
    const char* name;
};

// Thirty named attributes in table order, then the end row, 31 rows in all.
const NamedId kSorvikNames[] = {
    {0x01, "SSD Raw Read Error Rate"},
    {0x05, "SSD Retired Block Count"},
    {0x09, "SSD Power-On Hours"},
    {0x0C, "SSD Power Cycle Count"},
    {0x0D, "SSD Soft Read Error Rate"},
    {0x64, "SSD GBytes Erased"},
    {0xAA, "SSD Number of Remaining Spares"},
    {0xAB, "SSD Program Fail Count"},
    {0xAC, "SSD Erase Fail Count"},
    {0xAE, "SSD Unexpected power loss count"},
    {0xB1, "SSD Wear Range Delta"},
    {0xB5, "SSD Program Fail Count"},
    {0xB6, "SSD Erase Fail Count"},
    {0xB8, "SSD End to End Error Detection"},
    {0xBB, "SSD Reported Uncorrectable Errors"},
    {0xC2, "SSD Temperature Monitoring"},
    {0xC3, "SSD ECC On-the-fly Count"},
    {0xC4, "SSD Reallocation Event Count"},
    {0xC6, "SSD Uncorrectable Sector Count"},
    {0xC7, "SSD SATA R-Errors Error Count"},
    {0xC9, "SSD Uncorrectable Soft Read Error Rate"},
    {0xCC, "SSD Soft ECC Correction Rate (RAISE)"},
    {0xE6, "SSD Life Curve Status"},
    {0xE7, "SSD Life Left"},
    {0xE8, "SSD Available Reserved Space"},
    {0xE9, "SSD Internal Reserved"},
    {0xEA, "SSD Internal Reserved"},
    {0xEB, "SSD Power Fail Backup Health"},
    {0xF1, "SSD Lifetime writes from host"},
    {0xF2, "SSD Lifetime reads from host"},
    {0x00, "Unrecognized Attribute"},
};

// "\t%3u: " and the name, blanks up to 45 characters.
std::string LabelOf(const char* name) {
    // The %3u stays as text, because the table holds the label as a format. It is as long as the
    // three columns of the id that replaces it.
    std::string label = std::string("\t%3u: ") + name;
    // Pads short names only. "SSD Life Left" makes 19 characters and gets 26 blanks; a label above
    // 45 would keep its length and then fail the width check below instead of being cut.
    label.resize(std::max<size_t>(label.size(), 45), ' ');
    return label;
}

TEST(SmartAttributeTableData, SorvikRowsAreTheListInOrder) {
    const size_t rows = sizeof kSorvikNames / sizeof kSorvikNames[0];
    // The table's size counts the end row too. The test stops here on a difference, as the loop
    // indexes the table with the list's count.
    ASSERT_EQ(smartAttributeTableSize, rows);
    for (size_t i = 0; i < rows; ++i) {
        SCOPED_TRACE(kSorvikNames[i].name);
        EXPECT_EQ(smartAttributeTable[i].id, kSorvikNames[i].id);
        EXPECT_EQ(smartAttributeTable[i].label, LabelOf(kSorvikNames[i].name));
        // Value() cuts each line at this width, so a label of another length would shift the texts
        // of the value tests.
        EXPECT_EQ(std::string(smartAttributeTable[i].label).size(), 45u);
        EXPECT_NE(smartAttributeTable[i].formatter, nullptr);
    }
}

// Works out the list from the transcript: 30 named rows without E9h and EAh leave 28 ids, and the
// list itself has a closing 0 as its 29th element.
TEST(SmartAttributeTableData, FilterListIsTheTableWithoutE9hAndEAh) {
    std::vector<uint32_t> expected;
    for (const NamedId& row : kSorvikNames)
        if (row.id != 0 && row.id != 0xE9 && row.id != 0xEA)
            expected.push_back(row.id);
    ASSERT_EQ(expected.size(), 28u);
    // Has to hold before element 28 is read and the first 28 are copied.
    ASSERT_EQ(smartFilterListSize, 29u);
    EXPECT_EQ(smartFilterList[28], 0);
    std::vector<uint32_t> list(smartFilterList, smartFilterList + 28);
    // Compares the order as well, so a new attribute has to stand at the same place in the filter
    // list as in the table.
    EXPECT_EQ(list, expected);
}

} // namespace
