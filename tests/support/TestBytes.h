// Reading and writing the raw bytes of frames and sectors in tests: the
// expected layouts are written out in the tests rather than taken from the
// code's own structures. Out of range, at() throws and fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testbytes {

using Bytes = std::vector<uint8_t>;

inline uint16_t le16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t le32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}
inline void putLe16(Bytes& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
// n bytes from at; empty when they pass the end.
inline Bytes slice(const Bytes& b, size_t at, size_t n) {
    if (at + n > b.size())
        return {};
    return Bytes(b.begin() + at, b.begin() + at + n);
}

// An ATA string of a sector as the drive sends it, the first character of
// each pair in the high byte: `bytes` bytes from byte `at`.
inline std::string ataString(const uint8_t* sector, size_t at, size_t bytes) {
    std::string text;
    for (size_t i = at; i + 2 <= at + bytes; i += 2) {
        text += static_cast<char>(sector[i + 1]);
        text += static_cast<char>(sector[i]);
    }
    return text;
}

// The firmware revision of IDENTIFY DEVICE data: words 23-26.
inline std::string firmwareRevision(const uint8_t* identify) {
    return ataString(identify, 46, 8);
}

} // namespace testbytes
