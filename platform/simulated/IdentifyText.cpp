/*
 * Decodes IDENTIFY words, stored low byte first, as numbers or text; callers must keep to words
 * 0-255.
 */
#include "platform/simulated/IdentifyText.h"

namespace simulated {

uint16_t identifyWord(const Sector& identify, int index) {
    return static_cast<uint16_t>(identify[2 * index] | (identify[2 * index + 1] << 8));
}

std::string ataString(const Sector& identify, int firstWord, int words) {
    std::string text;
    for (int w = firstWord; w < firstWord + words; ++w) {
        // Bytes 'B', 'A' in the sector come out as "AB".
        text += static_cast<char>(identify[2 * w + 1]);
        text += static_cast<char>(identify[2 * w]);
    }
    return text;
}

} // namespace simulated
