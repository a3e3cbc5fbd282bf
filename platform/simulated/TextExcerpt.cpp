/*
 * Quotes at most 32 bytes on one line; with every byte escaped that is 32 * 4 + 2 quotes + 3 dots
 * = 133 characters.
 */
#include "platform/simulated/TextExcerpt.h"

#include <cstdio>

namespace simulated {

namespace {

// Enough to recognise a value, short enough for one line of a message.
constexpr size_t kExcerptBytes = 32;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;

} // namespace

std::string quotedExcerpt(const std::string& bytes) {
    std::string quote = "\"";
    const size_t shown = bytes.size() < kExcerptBytes ? bytes.size() : kExcerptBytes;
    for (size_t i = 0; i < shown; ++i) {
        // Without the cast, a signed char E9h would be negative and fail to format as two digits.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= kFirstPrintable && c <= kLastPrintable && c != '"' && c != '\\') {
            quote += static_cast<char>(c);
        } else {
            // Four characters, such as \x0A, and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quote += escaped;
        }
    }
    quote += '"';
    if (shown < bytes.size())
        quote += "...";
    return quote;
}

} // namespace simulated
