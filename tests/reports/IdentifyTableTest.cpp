// The IDENTIFY report's table: its size and kinds, its head, the rows rebuilt
// from the written layout by generate_identify_expectations.py, and the
// column rules checked here row by row.
#include "ui/reports/IdentifyReportRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>

namespace {
#include "tests/reports/IdentifyExpected.inc"
} // namespace

namespace {

// Checks the static table that drives the IDENTIFY report, without building a report. The table is
// compared with generated rows and also tested against rules of its own: the bit range printed in
// a label must agree with the row's numeric fields, headings must ascend, and word rows must stay
// inside the 256 words. Small helpers count conversions and parse bit ranges in a row's text, and
// the tests for one kind of row walk the table and skip the others. kRows leaves out the end row,
// which sits at index kRows.
constexpr std::size_t kRows = 590;

// A null text becomes an empty string, because constructing a std::string from a null pointer is
// undefined.
std::string textOf(const IdentifyReportRow& row) {
    return row.text != nullptr ? row.text : "";
}

// Moves on by one character after a match, so overlapping matches would be counted too; the parts
// searched for here, "%" and "%04x", cannot overlap themselves.
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(IdentifyTable, HoldsItsRowsAndThenTheEndRow) {
    // ASSERT, because the lines below index the table up to kRows.
    ASSERT_EQ(identifyReportTableSize, kRows + 1);
    EXPECT_EQ(identifyReportTable[kRows].kind, RowEnd);
    for (std::size_t i = 0; i < kRows; ++i)
        EXPECT_NE(identifyReportTable[i].kind, RowEnd) << "row " << i;
}

TEST(IdentifyTable, CountsRowsOfEachKind) {
    std::map<int, int> counts;
    for (std::size_t i = 0; i < kRows; ++i)
        ++counts[identifyReportTable[i].kind];
    // The six counts add up to 590, so they account for every row before the end row.
    EXPECT_EQ(counts[RowText], 196);
    EXPECT_EQ(counts[RowWords], 106);
    EXPECT_EQ(counts[RowBits], 271);
    EXPECT_EQ(counts[RowString], 5);
    EXPECT_EQ(counts[RowByte], 11);
    EXPECT_EQ(counts[RowWwn], 1);
    // The lookups above already create an entry for any kind that is absent, so this can only fail
    // when a row has a seventh kind.
    EXPECT_EQ(counts.size(), 6u);
}

TEST(IdentifyTable, BeginsWithTheReportHead) {
    const char* const head[] = {
        "<IDENTIFY DEVICE DATA>",
        "    Note:  All references are to ACS-2 Specification",
        "    Legend:  F/V/X   - Fixed/variable/undefined Content",
        "            (O)/(M)  - Mandatory/optional requirement",
        "",
        "",
    };
    for (std::size_t i = 0; i < std::size(head); ++i) {
        EXPECT_EQ(identifyReportTable[i].kind, RowText) << "row " << i;
        EXPECT_EQ(textOf(identifyReportTable[i]), head[i]) << "row " << i;
    }
    // Row 6 is the first heading, directly after the six head rows. The heading test below starts
    // at the same index.
    EXPECT_EQ(textOf(identifyReportTable[6]),
              "Word  00: (M)  %04xh             General configuration");
}

TEST(IdentifyTable, MatchesTheRowsRebuiltFromTheLayout) {
    // Both arrays are indexed together below, so a difference in size has to stop the test here.
    ASSERT_EQ(std::size(identify_expected::kRows), kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        const identify_expected::Row& expected = identify_expected::kRows[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + expected.text);
        EXPECT_EQ(row.kind, expected.kind);
        EXPECT_EQ(row.word, expected.word);
        EXPECT_EQ(row.param, expected.param);
        EXPECT_EQ(row.bitCount, expected.bitCount);
        EXPECT_EQ(textOf(row), expected.text);
    }
}

// ---- the column rules, checked on the table itself -------------------------

// "15" -> 15, 1; "14:8" -> 14, 7; "15-11" -> 15, 5.
bool parseBitSpec(const std::string& spec, int& high, int& count) {
    // Accepts a single number or two joined by ":" or "-", since the labels use both forms, as in
    // "14:8" and "15-11".
    static const std::regex kSpec("^([0-9]+)(?:[:-]([0-9]+))?$");
    std::smatch m;
    if (!std::regex_match(spec, m, kSpec))
        return false;
    high = std::stoi(m[1]);
    const int low = m[2].matched ? std::stoi(m[2]) : high;
    count = high - low + 1;
    // Refuses a reversed range: "8:14" would give 8 - 14 + 1 = -5.
    return count >= 1;
}

// The letters are those of the legend in the report head; a blank means that the row carries none.
bool isLetter(char c) {
    return c == ' ' || c == 'F' || c == 'V' || c == 'X';
}

// Letter in column 11, the five-column field at 15, the bit specification
// ending in column 36 of the text (47 once a bit field is filled), a blank.
void expectFieldRow(const std::string& text, const char* field, int& high, int& count) {
    // The checks below read up to column 37. A failed ASSERT leaves only this helper, but the
    // caller's high stays at -1 and count at 0, so its own comparisons fail as well.
    ASSERT_GE(text.size(), 40u);
    EXPECT_EQ(text.substr(0, 11), std::string(11, ' '));
    EXPECT_TRUE(isLetter(text[11]));
    EXPECT_EQ(text.substr(12, 3), "   ");
    // Both fields, "%15sb" and "%02xh", are five characters in the table. Once filled, the first
    // is 16 wide, which moves the end of the bit specification from column 36 to 47.
    EXPECT_EQ(text.substr(15, 5), field);
    EXPECT_EQ(text[37], ' ');
    EXPECT_NE(text[36], ' ');
    const std::size_t start = text.find_first_not_of(' ', 20);
    // Also catches npos from a row with nothing after the field; without it, 37 - start would wrap
    // around. For "14:8" start is 33, and 37 - 33 takes its 4 characters.
    ASSERT_LE(start, 36u);
    EXPECT_TRUE(parseBitSpec(text.substr(start, 37 - start), high, count))
        << "no bit specification ending in column 36";
}

TEST(IdentifyTable, BitRowsNameTheirFieldAtTheStartOfTheLabel) {
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        if (row.kind != RowBits)
            continue;
        SCOPED_TRACE("row " + std::to_string(i) + ": " + textOf(row));
        int high = -1, count = 0;
        expectFieldRow(textOf(row), "%15sb", high, count);
        EXPECT_EQ(row.param, high);
        EXPECT_EQ(row.bitCount, count);
        EXPECT_GE(row.bitCount, 1);
        // The field is 15 columns wide, and "%15s" does not cut longer text, so a wider bit field
        // would push the label out of its column.
        EXPECT_LE(row.bitCount, 15);
        EXPECT_LE(row.param, 15);
        // A stray percent sign in a label would read as another conversion in a printf-style
        // format.
        EXPECT_EQ(countOf(textOf(row), "%"), 1);
    }
}

TEST(IdentifyTable, ByteRowsNameTheirByte) {
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        if (row.kind != RowByte)
            continue;
        SCOPED_TRACE("row " + std::to_string(i) + ": " + textOf(row));
        int high = -1, count = 0;
        expectFieldRow(textOf(row), "%02xh", high, count);
        // In a byte row param only chooses the half: non-zero is the high byte, bits 15:8, and 0
        // is the low byte, bits 7:0.
        EXPECT_EQ(row.param != 0 ? 15 : 7, high);
        EXPECT_EQ(count, 8);
        EXPECT_EQ(row.bitCount, 0);
    }
}

TEST(IdentifyTable, HeadingsRunThroughTheWordsInOrder) {
    // The groups are the three-column word number, the requirement mark, the value conversions and
    // the label. The "h" is optional because word 50 is shown without it; the last check in the
    // loop allows that for no other word.
    static const std::regex kHeading(
        R"(^Word ([ 0-9]{3}): (\(M\)|\(O\)|\(X\)| X |\(0\)|   )  ((?:%04xh?(?: |$))*) *(.*)$)");
    int previous = -1;
    int headings = 0;
    for (std::size_t i = 6; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        const std::string text = textOf(row);
        if (text.rfind("Word", 0) != 0)
            continue;
        SCOPED_TRACE("row " + std::to_string(i) + ": " + text);
        ++headings;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, kHeading));
        const std::string number = m[1];
        // stoi skips the leading blanks, so " 04" gives 4.
        const int word = std::stoi(number);
        EXPECT_GT(word, previous);
        previous = word;
        // Rebuilds the number column from the value: 4 becomes "04" and is then padded to " 04",
        // while 108 already fills the three columns.
        const std::string digits = (word < 10 ? "0" : "") + std::to_string(word);
        EXPECT_EQ(number, std::string(3 - digits.size(), ' ') + digits);
        // An empty row and a row of blanks both count as a separator, since find_first_not_of
        // returns npos for either.
        EXPECT_TRUE(i == 6 ||
                    textOf(identifyReportTable[i - 1]).find_first_not_of(' ') == std::string::npos)
            << "a heading follows a separator";
        const int values = countOf(text, "%04x");
        // A heading that shows no value is stored as plain text, so its word field is not set and
        // only the number in its text names the word.
        if (values == 0) {
            EXPECT_EQ(row.kind, RowText);
        } else {
            EXPECT_EQ(row.kind, RowWords);
            EXPECT_EQ(row.word, word);
            EXPECT_LE(values, 2);
        }
        // The position is measured in the unfilled text but holds for the printed line too,
        // because "%04x" is four characters long and prints four digits.
        const std::string label = m[4];
        if (label.empty())
            EXPECT_NE(text.back(), ' ') << "a heading without a label ends with its value";
        else
            EXPECT_EQ(m.position(4), word == 220 ? 35 : 33) << "label column";
        EXPECT_EQ(word == 50, text.find("%04x ") != std::string::npos);
    }
    EXPECT_EQ(headings, 97);
    EXPECT_EQ(previous, 255);
}

TEST(IdentifyTable, ValueRowsReadNoWordBeyondTheLast) {
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        if (row.kind != RowWords)
            continue;
        const std::string text = textOf(row);
        SCOPED_TRACE("row " + std::to_string(i) + ": " + text);
        const int values = countOf(text, "%04x");
        EXPECT_GE(values, 1);
        EXPECT_LE(values, 10);
        // Valid words are 0 to 255, so a row may end at 256 at most: word 255 with one value just
        // fits.
        EXPECT_LE(row.word + values, 256);
        // Every percent sign must belong to a "%04x", so the row needs exactly as many words as
        // were counted.
        EXPECT_EQ(countOf(text, "%"), values);
        if (text.rfind("Word", 0) != 0) {
            EXPECT_EQ(text.substr(0, 11), std::string(11, ' '));
            EXPECT_TRUE(isLetter(text[11]));
            EXPECT_EQ(text.substr(12, 3), "   ");
            EXPECT_EQ(text.compare(15, 4, "%04x"), 0);
        }
    }
}

TEST(IdentifyTable, StringsAndTheWorldWideNameAreEndedByAnEmptyRow) {
    int strings = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        if (row.kind != RowString && row.kind != RowWwn)
            continue;
        // Makes the access to the following row valid. That empty row supplies the line end after
        // the string or name.
        ASSERT_LT(i + 1, kRows);
        EXPECT_EQ(identifyReportTable[i + 1].kind, RowText);
        EXPECT_STREQ(identifyReportTable[i + 1].text, "");
        if (row.kind == RowString) {
            ++strings;
            EXPECT_STREQ(row.text, "               %s");
            // param is the string's length in characters, two to a word, so it must be even.
            EXPECT_EQ(row.param % 2, 0);
            // The string reads the words its value rows showed just before it.
            int covered = 0;
            // Walks back over the value rows directly above the string. It ends at the first row
            // of another kind, at the latest in the report head, whose rows are plain text.
            for (std::size_t v = i - 1; identifyReportTable[v].kind == RowWords; --v) {
                covered += countOf(textOf(identifyReportTable[v]), "%04x");
                EXPECT_GE(identifyReportTable[v].word, row.word);
            }
            // A 20-character string needs value rows that show 10 words in total.
            EXPECT_EQ(covered, row.param / 2);
        }
    }
    EXPECT_EQ(strings, 5);
}

TEST(IdentifyTable, TextRowsHoldNoConversion) {
    int blankSeparators = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const IdentifyReportRow& row = identifyReportTable[i];
        if (row.kind != RowText)
            continue;
        // strchr needs a real string, so a text row must hold an empty string rather than null.
        EXPECT_EQ(std::strchr(row.text, '%'), nullptr) << "row " << i;
        EXPECT_EQ(row.word, 0) << "row " << i;
        // Two separators are 29 blanks instead of empty text; trimming them in the table would
        // change the report.
        if (textOf(row) == std::string(29, ' '))
            ++blankSeparators;
    }
    EXPECT_EQ(blankSeparators, 2);
}

TEST(IdentifyTable, EndsWithTheSignatureLine) {
    const IdentifyReportRow& last = identifyReportTable[kRows - 1];
    EXPECT_EQ(last.kind, RowByte);
    EXPECT_EQ(last.word, 255);
    // A param of 0 selects the low byte of word 255, so the signature is printed after the
    // checksum in the high byte.
    EXPECT_EQ(last.param, 0);
    EXPECT_STREQ(last.text, "               %02xh              7:0 Signature");
}

} // namespace
