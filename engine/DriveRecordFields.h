// The texts and numbers of a DriveRecord derived from IDENTIFY data and the
// disk size, as the scan fills a record. ATA strings are byte-swapped per
// word; a field stops at its first NUL byte.
#pragma once

#include "engine/DriveRecord.h"

#include <QString>

#include <cstdint>

namespace drivefields {

// maxChars characters of the ATA string in words [firstWord, firstWord +
// wordCount), bytes swapped per word, fewer when a NUL byte comes first.
QString AtaString(const uint8_t* identify512, int firstWord, int wordCount, int maxChars);

QString ModelText(const uint8_t* identify512);    // words 27-46, at most 20 characters
QString SerialText(const uint8_t* identify512);   // words 10-19, at most 20 characters
QString FirmwareText(const uint8_t* identify512); // words 23-26, at most 8 characters

// The 64-bit world-wide name of words 108 (most significant) to 111.
uint64_t WorldWideName(const uint8_t* identify512);
// "N-OO-OO-OO VVVVVVVVV" in lowercase hexadecimal.
QString WwnText(const uint8_t* identify512);
// The six OUI digits of the world-wide name (4-bit groups 1 to 6).
QString OuiText(const uint8_t* identify512);

QString CapacityText(uint64_t diskSizeBytes); // "%uGB", bytes / 1,000,000,000
uint32_t CapacityLow(uint64_t diskSizeBytes);

// A config ID as text: up to its first NUL byte, at most 8 characters.
QString ConfigIdText(const char* configId8);

// Sets the IDENTIFY-derived texts, the identify copy and the capacity fields.
void FillIdentityFields(DriveRecord& record, const uint8_t* identify512, uint64_t diskSizeBytes);

} // namespace drivefields
