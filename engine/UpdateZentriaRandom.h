// The pseudo-random numbers of a generated drive identity. The maker's tool
// drew them with Qt 4's qsrand/qrand, which on glibc kept one seed per thread
// and stepped it with rand_r; this class is that generator, so a seed gives
// the sequence the tool gave: three steps of the C library's linear
// congruential generator (next = next * 1103515245 + 12345) per number,
// taking 11, 10 and 10 bits of next / 65536, a value from 0 to 2^31 - 1.
// One object per identity: seeding it again starts the sequence again.
#pragma once

#include <cstdint>

class ZentriaRandom {
public:
    static constexpr int kMax = 0x7FFFFFFF; // RAND_MAX of glibc

    explicit ZentriaRandom(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; } // qsrand
    int Next();                                 // qrand

private:
    uint32_t state_;
};
