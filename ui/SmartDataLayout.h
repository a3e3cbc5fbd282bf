// The SMART READ DATA sector as the reports read it (the ATA layout): the
// structure revision, then 30 attribute entries of 12 bytes. The readers take
// an entry pointer and touch only that entry's 12 bytes.
#pragma once

#include <cstdint>

namespace smartdata {

constexpr int kSectorBytes = 512;
constexpr int kRevisionOffset = 0; // 16-bit little-endian
constexpr int kFirstEntryOffset = 2;
constexpr int kEntryBytes = 12;
constexpr int kEntryCount = 30;

// Entry bytes.
constexpr int kIdByte = 0;      // 0 = an unused slot
constexpr int kCurrentByte = 3; // normalized value (flags 1-2, worst 4 unused)
constexpr int kRawFirstByte = 5;
constexpr int kRawBytes = 6;
constexpr int kReservedByte = 11; // read as a seventh raw byte in two places

static_assert(kFirstEntryOffset + kEntryCount * kEntryBytes <= kSectorBytes,
              "the entries lie inside the sector");
static_assert(kRawFirstByte + kRawBytes == kReservedByte,
              "the reserved byte follows the raw value");
static_assert(kReservedByte < kEntryBytes, "the reserved byte is the entry's last");

inline const uint8_t* Entry(const uint8_t* sector, int index) {
    return sector + kFirstEntryOffset + kEntryBytes * index;
}

inline uint32_t Revision(const uint8_t* sector) {
    return sector[kRevisionOffset] | (uint32_t{sector[kRevisionOffset + 1]} << 8);
}

inline uint32_t AttributeId(const uint8_t* entry) {
    return entry[kIdByte];
}
inline uint32_t Current(const uint8_t* entry) {
    return entry[kCurrentByte];
}

// Raw byte i, 0-5 the raw value, 6 the reserved byte.
inline uint32_t RawByte(const uint8_t* entry, int i) {
    return entry[kRawFirstByte + i];
}

// Little-endian number of count raw bytes from raw byte first (at most the
// seven bytes 5-11, so it always fits 64 bits).
inline uint64_t RawNumber(const uint8_t* entry, int first, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | RawByte(entry, first + i);
    return value;
}

// Raw bytes 0-1 (a second and third 16-bit number at first = 2 and 4).
inline uint32_t Raw16(const uint8_t* entry, int first = 0) {
    return static_cast<uint32_t>(RawNumber(entry, first, 2));
}
inline uint32_t Raw32(const uint8_t* entry) {
    return static_cast<uint32_t>(RawNumber(entry, 0, 4));
}
// Raw bytes 0-5 and the reserved byte as the most significant.
inline uint64_t Raw56(const uint8_t* entry) {
    return RawNumber(entry, 0, kRawBytes + 1);
}

} // namespace smartdata
