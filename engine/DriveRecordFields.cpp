// A DriveRecord's texts from IDENTIFY data and the disk size.
#include "engine/DriveRecordFields.h"

#include <cstring>

namespace drivefields {

namespace {

// IDENTIFY word positions and the precisions of the record's texts.
constexpr int kSerialWord = 10, kSerialWords = 10, kSerialChars = 20;
constexpr int kFirmwareWord = 23, kFirmwareWords = 4, kFirmwareChars = 8;
// The field spans 40 bytes, but the 20-character limit ends the text within words 27-36.
constexpr int kModelWord = 27, kModelWords = 20, kModelChars = 20;
constexpr int kWwnWord = 108, kWwnWords = 4;
constexpr int kIdentifyWords = 256;
constexpr uint64_t kBytesPerGigabyte = 1000000000ull;
constexpr int kConfigIdBytes = 8;

// Numbers take the low byte first, the reverse of the character order in AtaString.
uint16_t Word(const uint8_t* identify512, int index) {
    return static_cast<uint16_t>(identify512[2 * index] | (identify512[2 * index + 1] << 8));
}

// The 4-bit group i of the world-wide name, 0 the most significant.
int Nibble(uint64_t wwn, int i) {
    return static_cast<int>((wwn >> (60 - 4 * i)) & 0xF);
}

// Both ends are inclusive. One digit per group keeps leading zeros, so the text always has last -
// first + 1 digits.
QString Hex(uint64_t wwn, int first, int last) {
    QString text;
    for (int i = first; i <= last; ++i)
        text += QString::number(Nibble(wwn, i), 16);
    return text;
}

} // namespace

QString AtaString(const uint8_t* identify512, int firstWord, int wordCount, int maxChars) {
    if (firstWord < 0 || wordCount < 0 || firstWord + wordCount > kIdentifyWords)
        return {};
    QByteArray bytes;
    // For firstWord 27 the bytes are read in the order 55, 54, 57, 56. The character limit can end
    // the loop in the middle of a word.
    for (int i = 0; i < wordCount * 2 && i < maxChars; ++i) {
        // The first character of each word is its high byte.
        const char c = static_cast<char>(identify512[2 * (firstWord + i / 2) + 1 - i % 2]);
        // Only a NUL ends the text early; padding spaces stay in the result.
        if (c == '\0')
            break;
        bytes.append(c);
    }
    return QString::fromLatin1(bytes);
}

QString ModelText(const uint8_t* identify512) {
    return AtaString(identify512, kModelWord, kModelWords, kModelChars);
}

QString SerialText(const uint8_t* identify512) {
    return AtaString(identify512, kSerialWord, kSerialWords, kSerialChars);
}

QString FirmwareText(const uint8_t* identify512) {
    return AtaString(identify512, kFirmwareWord, kFirmwareWords, kFirmwareChars);
}

uint64_t WorldWideName(const uint8_t* identify512) {
    uint64_t wwn = 0;
    // Each round moves the earlier words up 16 bits, so word 108 ends in bits 63-48 and word 111
    // in bits 15-0.
    for (int i = 0; i < kWwnWords; ++i)
        wwn = (wwn << 16) | Word(identify512, kWwnWord + i);
    return wwn;
}

QString WwnText(const uint8_t* identify512) {
    const uint64_t wwn = WorldWideName(identify512);
    // A name of 0x50123456789ABCDE gives "5-01-23-45 6789abcde".
    return Hex(wwn, 0, 0) + "-" + Hex(wwn, 1, 2) + "-" + Hex(wwn, 3, 4) + "-" + Hex(wwn, 5, 6) +
           " " + Hex(wwn, 7, 15);
}

QString OuiText(const uint8_t* identify512) {
    // The same example gives "012345". The scan compares this text with the maker's OUI, so its
    // length and lower case matter.
    return Hex(WorldWideName(identify512), 1, 6);
}

QString CapacityText(uint64_t diskSizeBytes) {
    // The division drops the fraction: 500,107,862,016 bytes become "500GB".
    const auto gigabytes = static_cast<uint32_t>(diskSizeBytes / kBytesPerGigabyte);
    return QString("%1GB").arg(gigabytes);
}

uint32_t CapacityLow(uint64_t diskSizeBytes) {
    // Sizes from 4 GiB up wrap: 5,000,000,000 bytes give 705,032,704.
    return static_cast<uint32_t>(diskSizeBytes & 0xFFFFFFFFu);
}

QString ConfigIdText(const char* configId8) {
    // The bound stops the search at byte 8, since a full ID has no NUL.
    return QString::fromLatin1(configId8, static_cast<int>(strnlen(configId8, kConfigIdBytes)));
}

void FillIdentityFields(DriveRecord& record, const uint8_t* identify512, uint64_t diskSizeBytes) {
    // Copies 512 bytes, so the source must hold a whole sector and not overlap the record's own
    // array.
    std::memcpy(record.identify, identify512, sizeof record.identify);
    record.model = ModelText(identify512);
    record.serial = SerialText(identify512);
    record.firmware = FirmwareText(identify512);
    record.wwnText = WwnText(identify512);
    record.oui = OuiText(identify512);
    record.capacityText = CapacityText(diskSizeBytes);
    record.capacityLow = CapacityLow(diskSizeBytes);
}

} // namespace drivefields
