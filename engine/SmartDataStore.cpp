/*
 * Keeps 512-byte copies in separately allocated blocks, so the address Add returns stays fixed
 * while others come and go, and serves as the key by which Release and MarkHandedOut find the
 * block.
 */
#include "engine/SmartDataStore.h"

#include <algorithm>
#include <cstring>

const uint8_t* SmartDataStore::Add(const uint8_t* data512) {
    auto block = std::make_unique<Block>();
    std::memcpy(block->bytes.data(), data512, block->bytes.size());
    blocks_.push_back(std::move(block));
    return blocks_.back()->bytes.data();
}

SmartDataStore::Block* SmartDataStore::find(const uint8_t* data) {
    for (const auto& block : blocks_)
        if (block->bytes.data() == data)
            return block.get();
    return nullptr;
}

// A copy must be marked before its release; afterwards its block may be gone.
void SmartDataStore::Release(const uint8_t* data) {
    Block* block = data ? find(data) : nullptr;
    if (!block)
        return;
    block->inRecord = false;
    if (!block->handedOut)
        blocks_.remove_if([block](const std::unique_ptr<Block>& b) { return b.get() == block; });
}

void SmartDataStore::MarkHandedOut(const uint8_t* data) {
    if (Block* block = find(data))
        block->handedOut = true;
}
