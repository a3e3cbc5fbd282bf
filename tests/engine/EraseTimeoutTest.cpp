// The erase time-out from IDENTIFY words 89 and 90: the drive's estimate in
// 2-minute units, in either format of the word, with the margin on top.
#include "engine/EraseTimeout.h"

#include <gtest/gtest.h>

#include <array>

namespace {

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
    std::array<uint8_t, 512> identify{};
    identify.fill(0xEE); // every other word holds something
    identify[178] = c.word89 & 0xFF;
    identify[179] = c.word89 >> 8;
    identify[180] = c.word90 & 0xFF;
    identify[181] = c.word90 >> 8;
    EXPECT_EQ(EraseTimeoutSeconds(identify.data(), c.enhanced), c.seconds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, EraseTimeoutTest,
    ::testing::Values(
        TimeCase{"not_reported", 0, 0, false, 0},
        // Under ten minutes the margin is five minutes.
        TimeCase{"two_minutes", 1, 0, false, 120 + 300},
        TimeCase{"four_minutes", 2, 0, false, 240 + 300},
        TimeCase{"ten_minutes", 5, 0, false, 600 + 300},
        // Beyond, half the time again.
        TimeCase{"forty_minutes", 20, 0, false, 2400 + 1200},
        TimeCase{"508_minutes", 254, 0, false, 30480 + 15240},
        TimeCase{"more_than_508_minutes", 255, 0, false, 24 * 3600},
        // Bits 8-14 are not part of the short format.
        TimeCase{"short_format_high_bits", 0x7F02, 0, false, 240 + 300},
        TimeCase{"extended_format", 0x8000 | 300, 0, false, 36000 + 18000},
        TimeCase{"extended_not_reported", 0x8000, 0, false, 0},
        TimeCase{"extended_beyond", 0xFFFF, 0, false, 7 * 24 * 3600},
        // The enhanced erase reads word 90 alone.
        TimeCase{"enhanced_word_90", 2, 20, true, 2400 + 1200},
        TimeCase{"enhanced_not_reported", 2, 0, true, 0},
        TimeCase{"normal_ignores_word_90", 0, 20, false, 0}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST(EraseTimeout, NoIdentifyDataGivesNone) {
    EXPECT_EQ(EraseTimeoutSeconds(nullptr, false), 0u);
}

} // namespace
