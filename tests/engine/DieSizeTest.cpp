// The die-size text from the flash identification: the text's place and
// byte order in the sector, the factor table, every rule with the examples
// the drives give, and malformed names, which never stop the scan.
#include "engine/DieSize.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using diesize::DieSize;
using diesize::FromFlashText;

// A sector with `text` at byte 170 as an ATA string (first character of
// each pair in the odd byte), the rest filled with `fill`.
std::array<uint8_t, 512> flashSector(const std::string& text, uint8_t fill = 0) {
    std::array<uint8_t, 512> s;
    s.fill(fill);
    for (size_t k = 0; k < 80; ++k)
        s[170 + (k ^ 1)] = k < text.size() ? static_cast<uint8_t>(text[k]) : 0;
    return s;
}

TEST(FlashText, WordsAreByteSwapped) {
    std::array<uint8_t, 512> s{};
    s[170] = 'T';
    s[171] = 'M';
    s[172] = '2';
    s[173] = '9';
    EXPECT_EQ(diesize::FlashText(s.data()), "MT92");
}

TEST(FlashText, EndsAtTheFirstNul) {
    EXPECT_EQ(diesize::FlashText(flashSector("MT29F64G08CBAAA_X", 0xFF).data()),
              "MT29F64G08CBAAA_X");
    EXPECT_EQ(diesize::FlashText(flashSector("", 0xFF).data()), "");
}

TEST(FlashText, EightyBytesWithoutNulAreTheWholeText) {
    const std::string text(80, 'Q');
    // Bytes beyond the field are not part of it, whatever they hold.
    std::array<uint8_t, 512> s = flashSector(text, 'Z');
    EXPECT_EQ(diesize::FlashText(s.data()), text);
}

TEST(Factor, TableFromAToU) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTU";
    const uint32_t factors[] = {1, 1, 2, 2, 2, 2, 1, 4, 1, 4, 4, 4, 4, 8, 1, 8, 8, 8, 1, 8, 8};
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(diesize::Factor(letters[i]), factors[i]) << letters[i];
}

TEST(Factor, AnyOtherCharacterIsOne) {
    for (char c : {'@', 'V', 'Z', 'a', 'f', '0', '\0', '\xFF', ' '})
        EXPECT_EQ(diesize::Factor(c), 1u) << static_cast<int>(c);
}

struct RuleCase {
    const char* name;
    std::string flashText;
    const char* text;
    const char* logLine;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class DieSizeRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DieSizeRules, TextAndLogLine) {
    const DieSize d = FromFlashText(GetParam().flashText);
    EXPECT_EQ(d.text, GetParam().text);
    EXPECT_EQ(d.logLine, GetParam().logLine);
    EXPECT_LT(d.text.size(), 40u);
}

const std::string k80WithoutSeparator = "MT29F64G08CBAAA" + std::string(65, 'X');

INSTANTIATE_TEST_SUITE_P(
    Examples, DieSizeRules,
    ::testing::Values(
        // "MT": density between the first 'F' and the next 'G', divided by the
        // factor of the 4th character after the 'G'.
        RuleCase{"MtLetterB", "MT29F64G08CBAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"MtLetterF", "MT29F128G08CFAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"MtLetterN", "MT29F256G08CNAAA", "Die Size: 32Gb", "Die Size:32 Gb\n"},
        RuleCase{"MtLetterH", "MT29F128G08CHAAA", "Die Size: 32Gb", "Die Size:32 Gb\n"},
        RuleCase{"MtLetterOutsideTheTable", "MT29F64G08CZAAA", "Die Size: 64Gb",
                 "Die Size:64 Gb\n"},
        RuleCase{"MtShortRestHasFactor1", "MT29F64G08", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"MtRestOfThreeHasFactor1", "MT29F64G08C", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"MtRemainderDropped", "MT29F100G08CPAAA", "Die Size: 12Gb", "Die Size:12 Gb\n"},
        RuleCase{"MtDensityReadLikeAtoi", "MT29F64xG08CBAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"MtDensityWithoutDigits", "MT29FxG08CBAAA", "Die Size: 0Gb", "Die Size:0 Gb\n"},
        RuleCase{"MtDemoDrive", "MT47F64G08KBXYA_MT47F64G08KBXYA", "Die Size: 64Gb",
                 "Die Size:64 Gb\n"},
        // "JS": 32 Gb when the next-to-last character is 'D'.
        RuleCase{"JsEndingInF", "JS28F00AP33DBFA", "Die Size: 64Gb", "Die Size: 64Gb\r\n"},
        RuleCase{"JsEndingInDA", "JS28F00AP33DBDA", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        RuleCase{"JsAlone", "JS", "Die Size: 64Gb", "Die Size: 64Gb\r\n"},
        RuleCase{"JsDemoDrive", "JS31F00BQ26BDA_JS31F00BQ26BDA", "Die Size: 32Gb",
                 "Die Size: 32Gb\r\n"},
        // 'H': always 32 Gb.
        RuleCase{"H", "H27UBG8T2BTR", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        RuleCase{"HBeforeMt", "HX_MT29F64G08CBAAA", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        RuleCase{"MtBeforeH", "MT29F64G08CBAAA_HX", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        RuleCase{"UnknownTokensArePassedOver", "ABC_XYZ_JS28F00AP33DBDA", "Die Size: 32Gb",
                 "Die Size: 32Gb\r\n"},
        // No token decides.
        RuleCase{"NoRuleMatches", "ABC_XYZ", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"EmptyText", "", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"OnlySeparators", "___", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"LowercaseIsNotAName", "mt29f64g08cbaaa_js_h", "Flash: UNKNOWN",
                 "Flash: UNKNOWN\r\n"},
        // 80 characters without "_" are one token, seen through 40.
        RuleCase{"EightyCharactersOneToken", k80WithoutSeparator, "Die Size: 64Gb",
                 "Die Size:64 Gb\n"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// An "MT" name without a density or without text after it gives no size; it
// is passed over like a name no rule knows.
INSTANTIATE_TEST_SUITE_P(
    MalformedMt, DieSizeRules,
    ::testing::Values(
        RuleCase{"NoF", "MT29064G08CBAAA", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"NoGAfterF", "MT29F64", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"GOnlyBeforeF", "MTG29F64", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"EmptyDensity", "MT29FG08CBAAA", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"NothingAfterG", "MT29F64G", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"MtAlone", "MT", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        RuleCase{"NextTokenDecides", "MT29F64G_H27UBG8T2BTR", "Die Size: 32Gb",
                 "Die Size: 32Gb\r\n"},
        RuleCase{"NextMtDecides", "MTF_MT29F128G08CFAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        // The 'G' lies beyond the 40 characters looked at.
        RuleCase{"DensityPastTheCopy", "MT29F" + std::string(40, '9') + "G08CBAAA",
                 "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        // A density too large for an int is clamped, as no drive names one.
        RuleCase{"HugeDensity", "MT29F99999999999999G08CBAAA", "Die Size: 2147483647Gb",
                 "Die Size:2147483647 Gb\n"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Whatever a drive answers, the text is made from the 80 bytes of the field
// and is shorter than the record's 40 bytes.
TEST(DieSizeGarbage, AnySectorGivesABoundedText) {
    for (int seed = 0; seed < 256; ++seed) {
        std::array<uint8_t, 512> s;
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<uint8_t>((i * 31 + seed * 17) ^ (seed << 3));
        const DieSize d = FromFlashText(diesize::FlashText(s.data()));
        EXPECT_LT(d.text.size(), 40u);
        EXPECT_LE(diesize::FlashText(s.data()).size(), 80u);
    }
    for (const char* prefix : {"MT", "JS", "H"}) {
        std::array<uint8_t, 512> s = flashSector(std::string(prefix) + std::string(78, '\xFF'));
        EXPECT_LT(FromFlashText(diesize::FlashText(s.data())).text.size(), 40u) << prefix;
    }
}

} // namespace
