// The value-text filler and the label writer of the SMART reports: printf
// spellings filled from 64-bit values, everything else copied as it stands.
#include "ui/SmartValueText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FillCase {
    const char* text;
    std::vector<uint64_t> values;
    const char* expected;
};

const FillCase kFillCases[] = {
    {"%u", {5}, "5"},
    {"%u", {4294967295u}, "4294967295"},
    {"%3u", {5}, "  5"},
    {"%3u", {255}, "255"},
    {"%3u", {1234}, "1234"}, // wider than its columns: nothing cut
    {"%02x", {0x0a}, "0a"},
    {"%02x", {0xff}, "ff"},
    {"%llu", {72057594037927935ull}, "72057594037927935"},
    {"%lld", {4294967295u}, "4294967295"}, // a 32-bit raw value, widened
    {"%d", {65535}, "65535"},
    {"%u%%", {98}, "98%"},
    {"a %u b %u c", {1, 2}, "a 1 b 2 c"},
    // Never a read past the values: a conversion without one is copied.
    {"%u %u", {1}, "1 %u"},
    {"%u", {}, "%u"},
    // Conversions the value texts never use, and stray percent signs.
    {"%s %n %p %f", {1, 2}, "%s %n %p %f"},
    {"100% (%)", {7}, "100% (%)"},
    {"% d", {7}, "% d"},
    {"end %", {}, "end %"},
    {"%%u", {7}, "%u"},
    {"", {7}, ""},
};

TEST(SmartValueText, FillsTheKnownConversionsAndCopiesTheRest) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.text);
        QString out = "before:";
        smartreport::AppendValueText(out, c.text, c.values.data(), c.values.size());
        EXPECT_EQ(out.toStdString(), std::string("before:") + c.expected);
    }
}

struct LabelCase {
    const char* label;
    uint32_t id;
    const char* expected;
};

const LabelCase kLabelCases[] = {
    {"\t%3u: SSD Power-On Hours     ", 9, "\t  9: SSD Power-On Hours     "},
    {"\t%3u: SSD Remaining Life (%)   ", 209, "\t209: SSD Remaining Life (%)   "},
    // Only the id's place is filled; any other percent sign is text.
    {"\t%3u: %s %n %3u %% %d", 7, "\t  7: %s %n %3u %% %d"},
    {"no id here %u", 7, "no id here %u"},
};

TEST(SmartValueText, LabelTakesTheIdAndKeepsEveryOtherPercentSign) {
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.label);
        QString out;
        smartreport::AppendLabel(out, c.label, c.id);
        EXPECT_EQ(out.toStdString(), c.expected);
    }
}

} // namespace
