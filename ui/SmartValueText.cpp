#include "ui/SmartValueText.h"

#include <cstring>

namespace smartreport {
namespace {

// The id's place at the start of every label.
constexpr char kLabelIdConversion[] = "%3u";
constexpr int kLabelIdWidth = 3;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One conversion of the value texts at at: an optional "0" flag, a width, a
// length of "l" or "ll", then u, d or x. Returns how many characters it spans,
// 0 when it is none of these.
int ParseConversion(const char* at, bool& zeroPad, int& width, int& base) {
    const char* p = at + 1;
    zeroPad = false;
    width = 0;
    if (*p == '0') {
        zeroPad = true;
        ++p;
    }
    while (IsDigit(*p) && width < 100)
        width = width * 10 + (*p++ - '0');
    if (IsDigit(*p))
        return 0;
    for (int l = 0; l < 2 && *p == 'l'; ++l)
        ++p;
    if (*p == 'u' || *p == 'd')
        base = 10;
    else if (*p == 'x')
        base = 16;
    else
        return 0;
    return static_cast<int>(p + 1 - at);
}

} // namespace

void AppendValueText(QString& out, const char* text, const uint64_t* values, size_t count) {
    const uint64_t* next = values;
    const uint64_t* const end = values + count;
    const char* literal = text;
    const char* p = text;
    auto flushLiteral = [&](const char* upTo) {
        out += QString::fromLatin1(literal, static_cast<int>(upTo - literal));
    };
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            flushLiteral(p + 1); // keeps one of the two
            p += 2;
            literal = p;
            continue;
        }
        bool zeroPad = false;
        int width = 0;
        int base = 10;
        const int length = ParseConversion(p, zeroPad, width, base);
        if (length == 0 || next == end) {
            ++p; // copied with the literal text around it
            continue;
        }
        flushLiteral(p);
        out += QString::number(*next++, base).rightJustified(width, zeroPad ? '0' : ' ');
        p += length;
        literal = p;
    }
    flushLiteral(p);
}

void AppendLabel(QString& out, const char* label, uint32_t id) {
    const char* rest = label;
    const char* conversion = std::strstr(label, kLabelIdConversion);
    if (conversion != nullptr) {
        out += QString::fromLatin1(label, static_cast<int>(conversion - label));
        out += QString::number(id).rightJustified(kLabelIdWidth, ' ');
        rest = conversion + std::strlen(kLabelIdConversion);
    }
    out += QString::fromLatin1(rest);
}

} // namespace smartreport
