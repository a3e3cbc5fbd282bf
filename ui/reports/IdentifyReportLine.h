// Builds the line of one IDENTIFY report row from the drive's 256 words.
// The row's text is never handed to printf: the builder scans it for the one
// conversion its kind allows and fills that in, so a malformed row prints its
// text as it is instead of reading beyond its arguments.
#pragma once

#include "ui/reports/IdentifyReportRow.h"

#include <array>
#include <cstdint>
#include <string>

namespace identifyreport {

constexpr int kIdentifyWords = 256;
constexpr int kIdentifyBytes = 2 * kIdentifyWords;
using IdentifyWords = std::array<uint16_t, kIdentifyWords>;

// The 512-byte IDENTIFY DEVICE sector seen as 256 little-endian words.
IdentifyWords WordsOfSector(const uint8_t (&sector)[kIdentifyBytes]);

// The row's line: its text with its kind's conversions filled from words
// (which must hold 256 words), and "\r\n" except for strings and the
// world-wide name. RowEnd produces nothing.
std::string BuildRowLine(const IdentifyReportRow& row, const uint16_t* words);

// count bits of value from highBit down, '1' for a set bit; empty when the
// field does not fit in a 16-bit word.
std::string BitField(uint16_t value, int highBit, int count);

// The 18 characters of the world-wide name of words 108-111: the OUI as
// three hyphenated digit pairs, a blank, the unique ID as nine digits.
std::string WorldWideName(const uint16_t* words);

} // namespace identifyreport

// For each word its high byte, then its low byte, then a NUL after the last:
// out must hold 2 * wordCount + 1 characters.
void SwapAtaString(char* out, const uint16_t* words, int wordCount);
