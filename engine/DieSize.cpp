#include "engine/DieSize.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>

namespace diesize {

namespace {

// Factors for 'A' to 'U'.
constexpr uint8_t kFactors[] = {
    1, 1, 2, 2, 2, 2, 1, 4, 1, 4, 4, 4, 4, 8, 1, 8, 8, 8, 1, 8, 8,
};
static_assert(sizeof kFactors == 'U' - 'A' + 1, "one factor per letter A to U");

constexpr char kUnknownToken[] = "UNKNOWN";
// The letter is the 4th character after the density's 'G'.
constexpr size_t kLetterIndex = 3;

// A decimal number as atoi reads it (leading blanks, a sign, digits up to the
// first other character), clamped to int instead of overflowing.
int readDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

std::string printed(const char* format, long long value) {
    char text[kTokenChars];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The size of an "MT" part name, or nothing when the density or the text
// after it is missing.
std::optional<DieSize> mtRule(const std::string& copy) {
    const size_t f = copy.find('F');
    if (f == std::string::npos)
        return std::nullopt;
    const size_t g = copy.find('G', f + 1);
    if (g == std::string::npos || g == f + 1 || g + 1 == copy.size())
        return std::nullopt;
    const std::string rest = copy.substr(g + 1);
    const uint32_t factor = rest.size() > kLetterIndex ? Factor(rest[kLetterIndex]) : 1;
    const uint32_t size =
        static_cast<uint32_t>(readDecimal(copy.substr(f + 1, g - f - 1))) / factor;
    return DieSize{printed("Die Size: %lldGb", static_cast<int32_t>(size)),
                   printed("Die Size:%lld Gb\n", size)};
}

DieSize jsRule(const std::string& copy) {
    // A "JS" name has at least two characters.
    const std::string text =
        std::string("Die Size: ") + (copy[copy.size() - 2] == 'D' ? "32Gb" : "64Gb");
    return {text, text + "\r\n"};
}

DieSize hRule() {
    return {"Die Size: 32Gb", "Die Size: 32Gb\r\n"};
}

bool startsWith(const std::string& token, const char* prefix) {
    return token.rfind(prefix, 0) == 0;
}

} // namespace

std::string FlashText(const uint8_t* sector512) {
    std::string text;
    for (size_t i = 0; i < kFlashTextBytes; ++i) {
        // Text byte 2k is sector byte 171 + 2k, text byte 2k + 1 is 170 + 2k.
        const char c = static_cast<char>(sector512[kFlashTextOffset + (i ^ 1)]);
        if (c == '\0')
            break;
        text += c;
    }
    return text;
}

uint32_t Factor(char letter) {
    if (letter < 'A' || letter > 'U')
        return 1;
    return kFactors[letter - 'A'];
}

DieSize FromFlashText(const std::string& flashText) {
    size_t start = 0;
    while (start <= flashText.size()) {
        size_t end = flashText.find('_', start);
        if (end == std::string::npos)
            end = flashText.size();
        const std::string token = flashText.substr(start, end - start);
        const std::string copy = token.substr(0, kTokenChars);
        if (startsWith(token, "MT")) {
            if (std::optional<DieSize> size = mtRule(copy))
                return *size;
        } else if (startsWith(token, "JS")) {
            return jsRule(copy);
        } else if (startsWith(token, "H")) {
            return hRule();
        }
        start = end + 1;
    }
    const std::string text = std::string("Flash: ") + kUnknownToken;
    return {text, text + "\r\n"};
}

} // namespace diesize
