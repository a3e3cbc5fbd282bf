// The erase time-out from IDENTIFY words 89 and 90: the drive's estimate in
// 2-minute units, in either format of the word, with the margin on top; a
// day for a drive that reports nothing.
#include "engine/EraseTimeout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kDay = 24 * 3600;

uint32_t timeoutFor(uint16_t word89, uint16_t word90, bool enhanced) {
    std::array<uint8_t, 512> identify{};
    identify.fill(0xEE); // every other word holds something
    identify[178] = word89 & 0xFF;
    identify[179] = word89 >> 8;
    identify[180] = word90 & 0xFF;
    identify[181] = word90 >> 8;
    return EraseTimeoutSeconds(identify.data(), enhanced);
}

struct TimeCase {
    const char* label;
    uint16_t word89;
    uint16_t word90;
    bool enhanced;
    uint32_t seconds;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.label;
}

class EraseTimeoutTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(EraseTimeoutTest, FromTheWordOfTheMode) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(timeoutFor(c.word89, c.word90, c.enhanced), c.seconds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, EraseTimeoutTest,
    ::testing::Values(
        TimeCase{"not_reported", 0, 0, false, kDay},
        // Under ten minutes the margin is five minutes.
        TimeCase{"two_minutes", 1, 0, false, 120 + 300},
        TimeCase{"four_minutes", 2, 0, false, 240 + 300},
        TimeCase{"ten_minutes", 5, 0, false, 600 + 300},
        // Beyond, half the time again.
        TimeCase{"forty_minutes", 20, 0, false, 2400 + 1200},
        TimeCase{"508_minutes", 254, 0, false, 30480 + 15240},
        // More than 508 minutes: no bound from the drive, a day.
        TimeCase{"more_than_508_minutes", 255, 0, false, kDay},
        // Bits 8-14 are not part of the short format.
        TimeCase{"short_format_high_bits", 0x7F02, 0, false, 240 + 300},
        TimeCase{"short_format_high_bits_not_reported", 0x7F00, 0, false, kDay},
        TimeCase{"extended_format", 0x8000 | 300, 0, false, 36000 + 18000},
        TimeCase{"extended_two_minutes", 0x8001, 0, false, 120 + 300},
        TimeCase{"extended_510_minutes", 0x8000 | 255, 0, false, 30600 + 15300},
        TimeCase{"extended_not_reported", 0x8000, 0, false, kDay},
        TimeCase{"extended_65532_minutes", 0xFFFE, 0, false, 3931920 + 1965960},
        // More than 65,532 minutes: at least what 65,532 minutes get.
        TimeCase{"extended_more_than_65532_minutes", 0xFFFF, 0, false, 3931920 + 1965960},
        // The enhanced erase reads word 90 alone.
        TimeCase{"enhanced_word_90", 2, 20, true, 2400 + 1200},
        TimeCase{"enhanced_not_reported", 2, 0, true, kDay},
        TimeCase{"normal_ignores_word_90", 0, 20, false, kDay}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

// What a word says, as IDENTIFY defines it: a time in minutes, "more than"
// a time, or nothing.
struct Reported {
    enum Kind { Nothing, Exactly, MoreThan } kind;
    uint32_t minutes;
};

Reported reportedBy(uint16_t word) {
    const bool extended = (word & 0x8000) != 0;
    const uint32_t units = word & (extended ? 0x7FFF : 0x00FF);
    const uint32_t largest = extended ? 0x7FFF : 0x00FF;
    if (units == 0)
        return {Reported::Nothing, 0};
    if (units == largest)
        return {Reported::MoreThan, 2 * (units - 1)};
    return {Reported::Exactly, 2 * units};
}

// The margin the README promises: half the time again, at least five minutes.
uint64_t withMargin(uint32_t minutes) {
    const uint64_t seconds = uint64_t(minutes) * 60;
    return seconds + std::max<uint64_t>(seconds / 2, 300);
}

// Every value of the word, in both formats: a reported time always gets
// itself and the margin; the time-out never falls as the reported time grows
// (the same time in either format gets the same); "more than" a time gets at
// least what every time up to it gets; nothing reported gets a day.
TEST(EraseTimeout, EveryWordGetsAtLeastItsTimeAndNeverLessForLonger) {
    std::map<uint32_t, uint32_t> byMinutes; // reported minutes -> time-out
    std::vector<std::pair<uint32_t, uint32_t>> moreThan;
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        const uint16_t word = static_cast<uint16_t>(w);
        const uint32_t seconds = timeoutFor(word, 0, false);
        ASSERT_EQ(timeoutFor(0, word, true), seconds) << "word 90 reads as word 89";
        const Reported r = reportedBy(word);
        switch (r.kind) {
        case Reported::Nothing:
            ASSERT_EQ(seconds, kDay) << std::hex << w;
            break;
        case Reported::Exactly: {
            ASSERT_GE(seconds, withMargin(r.minutes)) << std::hex << w;
            const auto [at, added] = byMinutes.emplace(r.minutes, seconds);
            ASSERT_EQ(at->second, seconds) << "the same time in another form: " << std::hex << w;
            break;
        }
        case Reported::MoreThan:
            ASSERT_GE(seconds, withMargin(r.minutes)) << std::hex << w;
            ASSERT_GE(seconds, kDay) << std::hex << w;
            moreThan.emplace_back(r.minutes, seconds);
            break;
        }
    }
    ASSERT_EQ(byMinutes.size(), 32766u);   // 2 to 65,532 minutes
    ASSERT_EQ(moreThan.size(), 128u + 1u); // 255 with any reserved bits 14:8, and 7FFFh

    uint32_t longest = 0;
    for (const auto& [minutes, seconds] : byMinutes) {
        EXPECT_GE(seconds, longest) << minutes << " minutes get less than a shorter time";
        longest = std::max(longest, seconds);
    }
    for (const auto& [minutes, seconds] : moreThan) {
        const auto upTo = byMinutes.upper_bound(minutes);
        for (auto it = byMinutes.begin(); it != upTo; ++it)
            ASSERT_GE(seconds, it->second)
                << "more than " << minutes << " minutes gets less than " << it->first;
    }
}

TEST(EraseTimeout, NoIdentifyDataGivesNone) {
    EXPECT_EQ(EraseTimeoutSeconds(nullptr, false), 0u);
}

} // namespace
