// Reading the ATA strings of IDENTIFY data: each word holds two characters,
// the first in its high byte.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <string>

namespace simulated {

constexpr int kSerialWord = 10, kSerialWords = 10;
constexpr int kFirmwareWord = 23, kFirmwareWords = 4;
constexpr int kModelWord = 27, kModelWords = 20;

uint16_t identifyWord(const Sector& identify, int index);
// The characters of words [firstWord, firstWord + words), trailing blanks kept.
std::string ataString(const Sector& identify, int firstWord, int words);

} // namespace simulated
