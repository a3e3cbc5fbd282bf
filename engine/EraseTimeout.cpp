#include "engine/EraseTimeout.h"

namespace {

constexpr int kNormalEraseWord = 89;
constexpr int kEnhancedEraseWord = 90;

// Bit 15 set: the time in bits 14:0 (7FFFh: more than 65,532 minutes);
// clear: in bits 7:0 (255: more than 508 minutes). Units of 2 minutes.
constexpr uint16_t kExtendedFormat = 1u << 15;
constexpr uint16_t kExtendedMask = 0x7FFF;
constexpr uint16_t kShortMask = 0x00FF;
constexpr uint32_t kUnitSeconds = 2 * 60;

// "More than" the longest value: the drive gives no bound, so it gets a long
// one of ours.
constexpr uint32_t kShortBeyondSeconds = 24 * 60 * 60;
constexpr uint32_t kExtendedBeyondSeconds = 7 * 24 * 60 * 60;

// Drives estimate; the erase gets half as long again, and never less than
// five minutes more, before the request is given up.
constexpr uint32_t kMinimumMarginSeconds = 5 * 60;

uint32_t withMargin(uint32_t seconds) {
    const uint32_t half = seconds / 2;
    return seconds + (half > kMinimumMarginSeconds ? half : kMinimumMarginSeconds);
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
        return 0; // not reported
    if (units == mask)
        return extended ? kExtendedBeyondSeconds : kShortBeyondSeconds;
    return withMargin(units * kUnitSeconds);
}
