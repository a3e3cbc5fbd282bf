#include "engine/UpdateZentriaRandom.h"

namespace {

constexpr uint32_t kMultiplier = 1103515245;
constexpr uint32_t kIncrement = 12345;

// One step; the bits a number takes come from next / 65536.
uint32_t step(uint32_t& next) {
    next = next * kMultiplier + kIncrement;
    return next / 65536;
}

} // namespace

int ZentriaRandom::Next() {
    uint32_t next = state_;
    uint32_t result = step(next) % 2048;
    result = (result << 10) ^ (step(next) % 1024);
    result = (result << 10) ^ (step(next) % 1024);
    state_ = next;
    return static_cast<int>(result);
}
