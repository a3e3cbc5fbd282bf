// Engine-owned copies of SMART data. A copy that has been handed out to the
// dialog stays valid for the store's life; a copy that never was is freed as
// soon as a newer read or a scan replaces it. So memory holds at most one
// live copy per drive record plus the copies handed out.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>

class SmartDataStore {
public:
    // A new engine-owned copy of 512 bytes.
    const uint8_t* Add(const uint8_t* data512);
    // The copy leaves its record; freed unless it was handed out. Null is ignored.
    void Release(const uint8_t* data);
    // The copy was given to a reader: keep it until the store ends.
    void MarkHandedOut(const uint8_t* data);
    // Copies currently kept (for tests of the memory bound).
    int Count() const { return static_cast<int>(blocks_.size()); }

private:
    struct Block {
        std::array<uint8_t, 512> bytes;
        bool handedOut = false;
        bool inRecord = true;
    };
    std::list<std::unique_ptr<Block>> blocks_;
    Block* find(const uint8_t* data);
};
