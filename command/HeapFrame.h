// A zeroed pass-through frame in the process heap, freed when it goes out of
// scope, so every path of a command releases it before returning.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>

class HeapFrame {
public:
    explicit HeapFrame(size_t bytes);
    ~HeapFrame();
    HeapFrame(const HeapFrame&) = delete;
    HeapFrame& operator=(const HeapFrame&) = delete;

    // Null when the heap could not supply the frame.
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HANDLE heap_;
    uint8_t* data_;
    size_t size_;
};
