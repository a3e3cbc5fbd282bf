#include "engine/EraseTimeout.h"

#include <algorithm>

namespace {

constexpr int kNormalEraseWord = 89;
constexpr int kEnhancedEraseWord = 90;

// Bit 15 set: the time in bits 14:0; clear: in bits 7:0 (bits 14:8 are
// reserved). Units of 2 minutes; 0 is "not reported", and the largest value
// of each format is "more than" the one below it (255: more than 508
// minutes, 7FFFh: more than 65,532 minutes).
constexpr uint16_t kExtendedFormat = 1u << 15;
constexpr uint16_t kExtendedMask = 0x7FFF;
constexpr uint16_t kShortMask = 0x00FF;
constexpr uint32_t kUnitSeconds = 2 * 60;

// A drive that reports no time may still take long (a large disk writes
// every sector): it gets a day.
constexpr uint32_t kUnreportedSeconds = 24 * 60 * 60;

// Drives estimate; the erase gets half as long again, and never less than
// five minutes more, before the request is given up.
constexpr uint32_t kMinimumMarginSeconds = 5 * 60;

uint32_t withMargin(uint32_t seconds) {
    const uint32_t half = seconds / 2;
    return seconds + std::max(half, kMinimumMarginSeconds);
}

} // namespace

uint32_t EraseTimeoutSeconds(const uint8_t* identify512, bool enhanced) {
    if (identify512 == nullptr)
        return 0;
    const int index = 2 * (enhanced ? kEnhancedEraseWord : kNormalEraseWord);
    const uint16_t word = static_cast<uint16_t>(identify512[index] | identify512[index + 1] << 8);
    const bool extended = (word & kExtendedFormat) != 0;
    const uint16_t mask = extended ? kExtendedMask : kShortMask;
    const uint32_t units = word & mask;
    if (units == 0)
        return kUnreportedSeconds;
    if (units < mask)
        return withMargin(units * kUnitSeconds);
    // "More than" the value below: no bound from the drive, so at least what
    // that value gets, and never less than a drive that reports nothing.
    return std::max(withMargin((units - 1) * kUnitSeconds), kUnreportedSeconds);
}
