/*
 * Carries the revision text of a firmware image over into the IDENTIFY sector, with one reader for
 * each maker platform. A reader makes its checks on the image before its first write, so a false
 * answer leaves the sector untouched. After a successful write the integrity byte is recomputed,
 * since the new text changes the byte sum.
 */
#include "platform/simulated/FirmwareImage.h"

#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/ZentriaImageEnd.h"

#include <array>
#include <cstring>

namespace simulated {

namespace {

constexpr size_t kRevisionBytes = 8;
constexpr size_t kFirmwareByte = 2 * kFirmwareWord; // 46

// Sorvik platform.
constexpr size_t kSorvikRevisionOffset = 256;
constexpr char kTextOrderMark = '1';

// Zentria platform.
constexpr size_t kVersionOffset = 32;
constexpr size_t kVersionBytes = 4;
constexpr size_t kPrefixChars = 2;

constexpr size_t kIntegrityByte = 510;
constexpr uint8_t kIntegritySignature = 0xA5;

// The 8 characters as an ATA string: the first of each pair in the high byte.
void putText(Sector& identify, const std::array<char, kRevisionBytes>& text) {
    // "ABCDEFGH" puts 'B' in byte 46 and 'A' in byte 47, the low and high bytes of word 23.
    for (size_t i = 0; i < kRevisionBytes; i += 2) {
        identify[kFirmwareByte + i] = static_cast<uint8_t>(text[i + 1]);
        identify[kFirmwareByte + i + 1] = static_cast<uint8_t>(text[i]);
    }
}

bool takeSorvik(const std::vector<uint8_t>& image, Sector& identify) {
    // The shortest image accepted is 256 + 8 = 264 bytes.
    if (image.size() < kSorvikRevisionOffset + kRevisionBytes)
        return false;
    const uint8_t* revision = image.data() + kSorvikRevisionOffset;
    const std::string present = ataString(identify, kFirmwareWord, kFirmwareWords);
    // The choice rests on the revision still in place, so it is read before either branch
    // overwrites it.
    if (present[0] == kTextOrderMark) {
        std::array<char, kRevisionBytes> text{};
        std::memcpy(text.data(), revision, kRevisionBytes);
        putText(identify, text);
    } else {
        std::memcpy(identify.data() + kFirmwareByte, revision, kRevisionBytes);
    }
    return true;
}

bool takeZentria(const std::vector<uint8_t>& image, Sector& identify) {
    uint64_t header = 0;
    if (!zentriaDeviceHeader(image, header))
        return false;
    if (zentriaChecksumWrong(image)) // not an image the maker built for the drive
        return false;
    const std::string present = ataString(identify, kFirmwareWord, kFirmwareWords);
    std::array<char, kRevisionBytes> text;
    text.fill(' ');
    std::memcpy(text.data(), present.data(), kPrefixChars);
    // Needs no bounds check here: zentriaDeviceHeader has found the header's 80 bytes inside the
    // image, and this reads up to byte 36. Prefix "AB" and version "1234" give "AB1234" and two
    // blanks.
    std::memcpy(text.data() + kPrefixChars, image.data() + header + kVersionOffset, kVersionBytes);
    putText(identify, text);
    return true;
}

} // namespace

bool takeFirmwareRevision(MakerPlatform platform, const std::vector<uint8_t>& image,
                          Sector& identify) {
    bool taken = false;
    if (platform == MakerPlatform::Sorvik)
        taken = takeSorvik(image, identify);
    else if (platform == MakerPlatform::Zentria)
        taken = takeZentria(image, identify);
    if (taken)
        refreshIdentifyChecksum(identify);
    return taken;
}

void refreshIdentifyChecksum(Sector& identify) {
    if (identify[kIntegrityByte] != kIntegritySignature)
        return;
    uint8_t sum = 0;
    // Stops short of the last byte, which holds the old checksum. A sum of 30h gives D0h; a sum of
    // 0 gives 100h, which the cast cuts to 0.
    for (size_t i = 0; i + 1 < identify.size(); ++i)
        sum = static_cast<uint8_t>(sum + identify[i]);
    identify.back() = static_cast<uint8_t>(0x100 - sum);
}

} // namespace simulated
