// Little-endian words in the sectors and buffers a simulated drive answers
// with, as ATA lays out its multi-byte fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simulated {

inline uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// bytes: a Sector or a byte vector, holding at + 2 (at + 4) bytes.
template <class Bytes> void putLe16(Bytes& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

template <class Bytes> void putLe32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace simulated
