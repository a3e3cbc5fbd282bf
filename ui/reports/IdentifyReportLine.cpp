#include "ui/reports/IdentifyReportLine.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace identifyreport {
namespace {

// The conversions each kind fills; the letter h after them is row text.
constexpr char kWordConversion[] = "%04x";
constexpr char kBitsConversion[] = "%15s";
constexpr char kStringConversion[] = "%s";
constexpr char kByteConversion[] = "%02x";
constexpr char kWwnConversion[] = "%17s";

constexpr int kBitsWidth = 15;
constexpr int kWwnWidth = 17;
constexpr int kMaxWordsPerRow = 10;
constexpr int kMaxBitCount = 15;
constexpr int kWwnFirstWord = 108;
constexpr char kLineEnd[] = "\r\n";

// Copies text, replacing each occurrence of conversion by what fill returns
// for it (0, 1, ...); once fill has nothing more, the rest is copied as is.
template <typename Fill>
std::string substitute(const char* text, const char* conversion, Fill fill) {
    std::string out;
    if (text == nullptr)
        return out;
    const std::size_t length = std::strlen(conversion);
    int index = 0;
    bool filling = true;
    for (const char* p = text; *p != '\0';) {
        if (filling && std::strncmp(p, conversion, length) == 0) {
            const std::optional<std::string> value = fill(index++);
            if (value) {
                out += *value;
                p += length;
                continue;
            }
            filling = false;
        }
        out += *p++;
    }
    return out;
}

std::string rightAligned(const std::string& value, int width) {
    const int pad = width - static_cast<int>(value.size());
    return pad > 0 ? std::string(pad, ' ') + value : value;
}

std::string hexDigits(unsigned value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    std::string out(digits, '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHex[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Only the first occurrence of a single-value conversion is filled.
template <typename Value> auto once(Value value) {
    return [value](int index) -> std::optional<std::string> {
        if (index != 0)
            return std::nullopt;
        return value;
    };
}

std::string wordsLine(const IdentifyReportRow& row, const uint16_t* words) {
    return substitute(row.text, kWordConversion, [&](int index) -> std::optional<std::string> {
        const int word = row.word + index;
        if (index >= kMaxWordsPerRow || word >= kIdentifyWords)
            return std::nullopt;
        return hexDigits(words[word], 4);
    });
}

std::string stringField(const IdentifyReportRow& row, const uint16_t* words) {
    const int wordCount = std::min<int>(row.param / 2, kIdentifyWords - row.word);
    std::vector<char> chars(2 * wordCount + 1);
    SwapAtaString(chars.data(), words + row.word, wordCount);
    return std::string(chars.data()); // up to the first NUL
}

} // namespace

IdentifyWords WordsOfSector(const uint8_t (&sector)[kIdentifyBytes]) {
    IdentifyWords words{};
    for (int i = 0; i < kIdentifyWords; ++i)
        words[i] = static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8);
    return words;
}

std::string BitField(uint16_t value, int highBit, int count) {
    if (count < 1 || count > kMaxBitCount || highBit > 15 || highBit - count + 1 < 0)
        return std::string();
    std::string bits;
    for (int bit = highBit; bit > highBit - count; --bit)
        bits += (value >> bit & 1) ? '1' : '0';
    return bits;
}

std::string WorldWideName(const uint16_t* words) {
    // The fifteen nibbles after the NAA nibble (word 108 bits 15-12).
    std::string digits;
    for (int shift = 8; shift >= 0; shift -= 4)
        digits += hexDigits(words[kWwnFirstWord] >> shift, 1);
    for (int word = kWwnFirstWord + 1; word <= kWwnFirstWord + 3; ++word)
        digits += hexDigits(words[word], 4);
    return digits.substr(0, 2) + "-" + digits.substr(2, 2) + "-" + digits.substr(4, 2) + " " +
           digits.substr(6, 9);
}

std::string BuildRowLine(const IdentifyReportRow& row, const uint16_t* words) {
    switch (row.kind) {
    case RowText:
        return std::string(row.text != nullptr ? row.text : "") + kLineEnd;
    case RowWords:
        return wordsLine(row, words) + kLineEnd;
    case RowBits:
        return substitute(row.text, kBitsConversion,
                          once(rightAligned(BitField(words[row.word], row.param, row.bitCount),
                                            kBitsWidth))) +
               kLineEnd;
    case RowString:
        return substitute(row.text, kStringConversion, once(stringField(row, words)));
    case RowByte: {
        const unsigned byte = row.param != 0 ? words[row.word] >> 8 : words[row.word] & 0xFFu;
        return substitute(row.text, kByteConversion, once(hexDigits(byte, 2))) + kLineEnd;
    }
    case RowWwn:
        return substitute(row.text, kWwnConversion,
                          once(rightAligned(WorldWideName(words), kWwnWidth)));
    default:
        return std::string();
    }
}

} // namespace identifyreport

void SwapAtaString(char* out, const uint16_t* words, int wordCount) {
    for (int i = 0; i < wordCount; ++i) {
        out[2 * i] = static_cast<char>(words[i] >> 8);
        out[2 * i + 1] = static_cast<char>(words[i] & 0xFF);
    }
    out[2 * (wordCount > 0 ? wordCount : 0)] = '\0';
}
