// IDENTIFY data field by field, with the defaults of a plain SATA SSD.
#include "platform/simulated/SimulatedBackend.h"

#include "platform/simulated/IdentifyText.h"

namespace simulated {

namespace {

// Word positions and the bits this builder sets.
constexpr int kGeneralConfig = 0;  // 0040h: fixed device
constexpr int kCapabilities = 49;  // LBA, DMA, IORDY
constexpr int kFieldValidity = 53; // words 64-70 and 88 valid
constexpr int kSectors28 = 60;     // words 60-61
constexpr int kMultiwordDma = 63;
constexpr int kPioModes = 64;
constexpr int kSataCapabilities = 76; // SATA 1.5, 3 and 6 Gb/s, NCQ
constexpr int kMajorVersion = 80;     // ATA8-ACS to ACS-3
constexpr int kCommandSet1 = 82;      // SMART, security, write cache, look-ahead
constexpr int kCommandSet2 = 83;      // 48-bit addressing
constexpr int kCommandSetExt = 84;    // SMART logging, self-test, WWN
constexpr int kEnabled1 = 85;
constexpr int kEnabled2 = 86;
constexpr int kEnabledExt = 87;           // bit 8: the world-wide name is valid
constexpr int kUltraDma = 88;             // modes 0-6 supported, mode 6 selected
constexpr int kSectors48 = 100;           // words 100-103
constexpr int kSectorSize = 106;          // 512-byte logical and physical sectors
constexpr int kWorldWideName = 108;       // words 108-111, 108 the most significant
constexpr int kSecurityStatus = 128;      // supported, not enabled, not frozen
constexpr int kDataSetManagement = 169;   // TRIM
constexpr int kSctCommandTransport = 206; // SCT, error recovery, features, data tables
constexpr int kRotationRate = 217;        // 1: a solid-state drive
constexpr int kIntegrity = 255;

constexpr uint16_t kWwnValid = 1u << 8;
constexpr uint8_t kChecksumSignature = 0xA5;
constexpr uint32_t kMaxSectors28 = 0x0FFFFFFF;

struct DefaultWord {
    int index;
    uint16_t value;
};
const DefaultWord kDefaults[] = {
    {kGeneralConfig, 0x0040},  {kCapabilities, 0x0F00},      {kFieldValidity, 0x0007},
    {kMultiwordDma, 0x0007},   {kPioModes, 0x0003},          {kSataCapabilities, 0x010E},
    {kMajorVersion, 0x07F0},   {kCommandSet1, 0x746B},       {kCommandSet2, 0x7500},
    {kCommandSetExt, 0x4163},  {kEnabled1, 0x7469},          {kEnabled2, 0xB400},
    {kEnabledExt, 0x4163},     {kUltraDma, 0x407F},          {kSectorSize, 0x4000},
    {kSecurityStatus, 0x0001}, {kDataSetManagement, 0x0001}, {kSctCommandTransport, 0x003D},
    {kRotationRate, 0x0001},
};

constexpr uint16_t kWwnSupportedExt = 1u << 8; // word 84 bit 8

} // namespace

IdentifyBuilder::IdentifyBuilder() {
    for (const DefaultWord& w : kDefaults)
        word(w.index, w.value);
    // No WWN until one is given.
    word(kCommandSetExt, 0x4163 & ~kWwnSupportedExt);
    word(kEnabledExt, 0x4163 & ~kWwnValid);
}

IdentifyBuilder& IdentifyBuilder::word(int index, uint16_t value) {
    if (index < 0 || index > 255)
        return *this;
    data_[2 * index] = static_cast<uint8_t>(value);
    data_[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    if (index == kIntegrity)
        integritySet_ = true;
    return *this;
}

IdentifyBuilder& IdentifyBuilder::text(int firstWord, int words, const std::string& value) {
    // Two characters a word, the first in the high byte; blanks pad the field.
    for (int i = 0; i < words; ++i) {
        const size_t c = 2 * static_cast<size_t>(i);
        const uint8_t first = c < value.size() ? static_cast<uint8_t>(value[c]) : ' ';
        const uint8_t second = c + 1 < value.size() ? static_cast<uint8_t>(value[c + 1]) : ' ';
        word(firstWord + i, static_cast<uint16_t>((first << 8) | second));
    }
    return *this;
}

IdentifyBuilder& IdentifyBuilder::model(const std::string& value) {
    return text(kModelWord, kModelWords, value);
}

IdentifyBuilder& IdentifyBuilder::serial(const std::string& value) {
    return text(kSerialWord, kSerialWords, value);
}

IdentifyBuilder& IdentifyBuilder::firmware(const std::string& value) {
    return text(kFirmwareWord, kFirmwareWords, value);
}

IdentifyBuilder& IdentifyBuilder::worldWideName(uint64_t wwn) {
    for (int i = 0; i < 4; ++i)
        word(kWorldWideName + i, static_cast<uint16_t>(wwn >> (48 - 16 * i)));
    word(kCommandSetExt, identifyWord(data_, kCommandSetExt) | kWwnSupportedExt);
    word(kEnabledExt, identifyWord(data_, kEnabledExt) | kWwnValid);
    return *this;
}

IdentifyBuilder& IdentifyBuilder::sectors(uint64_t count) {
    const uint32_t sectors28 = count > kMaxSectors28 ? kMaxSectors28 : static_cast<uint32_t>(count);
    word(kSectors28, static_cast<uint16_t>(sectors28));
    word(kSectors28 + 1, static_cast<uint16_t>(sectors28 >> 16));
    for (int i = 0; i < 4; ++i)
        word(kSectors48 + i, static_cast<uint16_t>(count >> (16 * i)));
    return *this;
}

Sector IdentifyBuilder::build() const {
    Sector out = data_;
    if (!integritySet_) {
        // Integrity word: signature A5h, and a checksum byte that makes the
        // sum of all 512 bytes zero.
        out[510] = kChecksumSignature;
        uint8_t sum = 0;
        for (int i = 0; i < 511; ++i)
            sum = static_cast<uint8_t>(sum + out[i]);
        out[511] = static_cast<uint8_t>(0x100 - sum);
    }
    return out;
}

} // namespace simulated
