// SMART READ DATA sectors for the report tests, and expected report texts
// written with visible escapes.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smarttest {

constexpr int kSectorBytes = 512;
constexpr int kEntryOffset = 2;
constexpr int kEntryBytes = 12;
constexpr int kEntries = 30;

// One attribute entry: its id, current value and entry bytes 5-11 (the raw
// value, then the reserved byte).
struct EntrySpec {
    uint8_t id;
    uint8_t current;
    std::array<uint8_t, 7> raw;
};

// Flags and worst value of every fixture entry: never reported.
constexpr uint8_t kFlagsLow = 0x32;
constexpr uint8_t kFlagsHigh = 0x00;
constexpr uint8_t kWorst = 0x5A;

inline void PutEntry(std::vector<uint8_t>& sector, int index, const EntrySpec& spec) {
    uint8_t* e = sector.data() + kEntryOffset + kEntryBytes * index;
    e[0] = spec.id;
    e[1] = kFlagsLow;
    e[2] = kFlagsHigh;
    e[3] = spec.current;
    e[4] = kWorst;
    for (int i = 0; i < 7; ++i)
        e[5 + i] = spec.raw[i];
}

// Exactly 512 bytes on the heap, so that a read outside the sector is caught
// by the address sanitizer. The entries after the given ones are empty; the
// bytes after the 30 entries hold what looks like one more entry (id 09h),
// which no report may show.
inline std::vector<uint8_t> MakeSector(uint16_t revision,
                                       std::initializer_list<EntrySpec> entries) {
    std::vector<uint8_t> sector(kSectorBytes, 0);
    sector[0] = static_cast<uint8_t>(revision & 0xFF);
    sector[1] = static_cast<uint8_t>(revision >> 8);
    int index = 0;
    for (const EntrySpec& spec : entries)
        PutEntry(sector, index++, spec);
    const int pastEntries = kEntryOffset + kEntryBytes * kEntries;
    sector[pastEntries] = 0x09;
    sector[pastEntries + 3] = 100;
    sector[pastEntries + 5] = 0x34;
    sector[pastEntries + 6] = 0x12;
    return sector;
}

// The attribute table of a real drive: slots 0-19 used, slots 20 and 21
// empty, then attributes CBh (203) and F0h (240) in slots 22 and 23, the rest
// empty. A report that stops at the first empty slot loses the last two.
constexpr int kFirstHole = 20;
constexpr int kSecondHole = 21;
constexpr uint8_t kAfterHoleIds[] = {0xCB, 0xF0};
constexpr uint8_t kBeforeHoleIds[] = {0x01, 0x05, 0x09, 0x0C, 0x0D, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
                                      0xB1, 0xB5, 0xB6, 0xB7, 0xB8, 0xBB, 0xC2, 0xC3, 0xC4, 0xC6};
static_assert(sizeof kBeforeHoleIds == kFirstHole, "the used slots before the holes");

inline std::vector<uint8_t> MakeSectorWithHoles() {
    std::vector<uint8_t> sector = MakeSector(1, {});
    for (int slot = 0; slot < kFirstHole; ++slot)
        PutEntry(sector, slot,
                 {kBeforeHoleIds[slot], 100, {static_cast<uint8_t>(slot + 1), 0, 0, 0, 0, 0, 0}});
    // Empty slots that still carry bytes: only the id marks a slot unused.
    PutEntry(sector, kFirstHole, {0x00, 100, {0x11, 0x22, 0, 0, 0, 0, 0}});
    PutEntry(sector, kSecondHole, {0x00, 0, {0, 0, 0, 0, 0, 0, 0}});
    PutEntry(sector, kSecondHole + 1, {kAfterHoleIds[0], 100, {0x2A, 0x00, 0, 0, 0, 0, 0}});
    PutEntry(sector, kSecondHole + 2, {kAfterHoleIds[1], 100, {0x10, 0x27, 0, 0, 0, 0, 0}});
    return sector;
}

// The attribute ids of the report's lines after the header, in order (each
// line opens with a tab and the id in three columns).
inline std::vector<int> LineIds(const std::vector<QString>& lines, size_t headerLines = 8) {
    std::vector<int> ids;
    for (size_t i = headerLines; i < lines.size(); ++i)
        ids.push_back(lines[i].mid(1, 3).trimmed().toInt());
    return ids;
}

// An expected text as written in the tests: physical line breaks are layout
// only; the escapes \t, \r and \n stand for their characters.
inline QString Expand(const char* written) {
    QString text;
    for (const char* p = written; *p != '\0'; ++p) {
        if (*p == '\n')
            continue;
        if (*p == '\\' && (p[1] == 't' || p[1] == 'r' || p[1] == 'n')) {
            text += p[1] == 't' ? QChar('\t') : p[1] == 'r' ? QChar('\r') : QChar('\n');
            ++p;
            continue;
        }
        text += QChar::fromLatin1(*p);
    }
    return text;
}

// The report's lines, each with its "\r\n".
inline std::vector<QString> Lines(const QString& report) {
    std::vector<QString> lines;
    qsizetype start = 0;
    while (start < report.size()) {
        qsizetype end = report.indexOf(QStringLiteral("\r\n"), start);
        end = end < 0 ? report.size() : end + 2;
        lines.push_back(report.mid(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace smarttest
