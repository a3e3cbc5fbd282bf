/*
 * Walks UTF-16 text once and appends each code point to a UTF-8 string. Surrogates are settled in
 * the loop, so the encoder gets none and does not check for them. The pointer form copies its text
 * and runs the same loop.
 */
#include "platform/Text.h"

namespace platform::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // The bounds test must precede the read of text[i + 1]; a high surrogate at the end
        // becomes U+FFFD. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
            char32_t code =
                0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendUtf8(out, code);
            // Skips the low half, which would otherwise add a U+FFFD of its own.
            ++i;
        } else if (isHigh(c) || isLow(c)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* text) {
    // Null gives an empty string.
    return text ? utf16ToUtf8(std::u16string(text)) : std::string();
}

} // namespace platform::detail
