// The vendor format-data sector of SctFormat: read from log E1h after the
// read request (function 0), written back whole as the key sector of the
// write (function 2). 16-bit little-endian words.
#pragma once

#include <cstdint>

namespace formatdata {

constexpr int kSectorBytes = 512;

constexpr uint16_t kReadFunction = 0;
constexpr uint16_t kWriteFunction = 2;

// Word positions.
constexpr int kFunctionWord = 1;
constexpr int kLifeWord = 6;     // words 6-7: life in seconds
constexpr int kCapacityWord = 8; // words 8-9: logical capacity in sectors
constexpr int kSectorSizeWord = 10;
constexpr int kAlignmentWord = 11;

inline uint16_t word(const uint8_t* sector, int index) {
    return static_cast<uint16_t>(sector[2 * index] | sector[2 * index + 1] << 8);
}

inline void setWord(uint8_t* sector, int index, uint16_t value) {
    sector[2 * index] = static_cast<uint8_t>(value);
    sector[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}

// A 32-bit field of two words read as the drive stores it: little-endian,
// the first word the low half.
inline uint32_t lowWordFirst(const uint8_t* sector, int index) {
    return word(sector, index) | static_cast<uint32_t>(word(sector, index + 1)) << 16;
}

// The same two words with the first as the high half, as the previous-format
// block of the format step has always printed them.
inline uint32_t highWordFirst(const uint8_t* sector, int index) {
    return static_cast<uint32_t>(word(sector, index)) << 16 | word(sector, index + 1);
}

} // namespace formatdata
