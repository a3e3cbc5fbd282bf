// Takes a fuzzer's input apart from the front: numbers and fixed-size pieces
// (zero-filled once the input is used up), and the rest as it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t left() const { return size_ - at_; }

    uint8_t Byte() {
        uint8_t b = 0;
        Fill(&b, 1);
        return b;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t Dword() { return static_cast<uint32_t>(Word()) | static_cast<uint32_t>(Word()) << 16; }

    // n bytes into out; past the end of the input, zeros.
    void Fill(void* out, size_t n) {
        const size_t take = std::min(n, left());
        if (take)
            std::memcpy(out, data_ + at_, take);
        std::memset(static_cast<uint8_t*>(out) + take, 0, n - take);
        at_ += take;
    }

    // Up to n bytes, as many as are left.
    std::vector<uint8_t> Bytes(size_t n) {
        const size_t take = std::min(n, left());
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + take);
        at_ += take;
        return out;
    }
    std::vector<uint8_t> Rest() { return Bytes(left()); }
    std::string RestText() {
        const std::vector<uint8_t> bytes = Rest();
        return std::string(bytes.begin(), bytes.end());
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace fuzzing
