/*
 * Checks a firmware image in memory and writes a drive's identity into it; no drive is accessed
 * here. The caller tests the size, then the headers, and only then may use DeviceHeader,
 * IsPersonalisedVersion and Personalise, which trust the offsets stored in the image. The identity
 * comes from the drive's record, has its serial and part of its WWN replaced by generated values
 * if HasOwnIdentity finds none, and is copied into the device header before the checksum is
 * renewed.
 */
#include "engine/UpdateZentriaImage.h"

#include "engine/UpdateZentriaRandom.h"

#include <QByteArray>

#include <cstring>

namespace zentria {

namespace {

constexpr int kWwnDigits = 2 * kWwnBytes;

// Latin-1 bytes of text in a zero-filled field.
void putText(uint8_t* field, uint32_t width, const QString& text) {
    // Latin-1 gives one byte per character, so cutting the text to width also bounds the copy.
    // Text that fills the field leaves no terminating zero.
    const QByteArray bytes = text.left(static_cast<int>(width)).toLatin1();
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A lowercase hexadecimal digit; anything else counts as 0.
uint8_t digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return static_cast<uint8_t>(u - '0');
    if (u >= 'a' && u <= 'f')
        return static_cast<uint8_t>(u - 'a' + 10);
    return 0;
}

bool contains(const uint8_t* bytes, uint32_t size, const char* text) {
    const size_t n = std::strlen(text);
    // Written as i + n <= size so that a text longer than the field gives no round at all, where
    // size - n would wrap. The field may lack a terminator, hence memcmp.
    for (size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(bytes + i, text, n) == 0)
            return true;
    return false;
}

void putLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

uint32_t ReadLe32(const uint8_t* at) {
    // Each byte is widened before the shift, so a high top byte cannot run into a sign bit. Bytes
    // 34 12 00 00 give 0x1234 on any host and at any alignment.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

Identity IdentityOf(const DriveRecord& record) {
    Identity id;
    putText(id.serial, kSerialBytes, record.serial);
    putText(id.model, kModelBytes, record.model);
    int digits = 0;
    for (QChar c : record.wwnText) {
        if (digits == kWwnDigits)
            break;
        if (c == '-' || c == ' ')
            continue;
        const uint8_t value = digitValue(c);
        // Even digits fill the high half of a byte and odd ones the low half, which needs wwn to
        // start as zeros. "50-1a" gives 0x50, 0x1a; digits missing at the end leave zeros.
        id.wwn[digits / 2] |= digits % 2 == 0 ? static_cast<uint8_t>(value << 4) : value;
        ++digits;
    }
    return id;
}

bool HasOwnIdentity(const Identity& identity) {
    if (contains(identity.serial, kSerialBytes, "KYT"))
        return true;
    // The first kWwnKeptBytes are left out of the test, so a WWN with nothing but zeros behind
    // them does not count as the drive's own.
    for (uint32_t i = kWwnKeptBytes; i < kWwnBytes; ++i)
        if (identity.wwn[i] != 0)
            return true;
    return false;
}

void GenerateIdentity(Identity& identity, const std::function<uint32_t()>& seedMs,
                      const std::function<void()>& pause) {
    // Without the terminating zero, so the random characters follow the prefix directly and fill
    // the serial to its full width.
    const size_t prefix = sizeof kGeneratedSerialPrefix - 1;
    std::memcpy(identity.serial, kGeneratedSerialPrefix, prefix);
    ZentriaRandom random(seedMs());
    // The cast to unsigned keeps the remainder, and with it the index into the alphabet, from
    // being negative.
    for (size_t i = prefix; i < kSerialBytes; ++i)
        identity.serial[i] = static_cast<uint8_t>(
            kSerialAlphabet[static_cast<uint32_t>(random.Next()) % kSerialAlphabetSize]);
    pause();
    // Seeded afresh after the pause: with an unchanged seed the WWN bytes would come from the same
    // sequence as the serial. The kept bytes and the model stay as the record gave them.
    random.Seed(seedMs());
    for (uint32_t i = kWwnKeptBytes; i < kWwnBytes; ++i)
        identity.wwn[i] = static_cast<uint8_t>(random.Next() & 0xFF);
}

const char* Describe(ImageFault fault) {
    switch (fault) {
    case ImageFault::Fits:
        return "image fits";
    case ImageFault::Empty:
        return "empty image";
    case ImageFault::Oversize:
        return "image larger than 262144 bytes";
    case ImageFault::HeaderOutside:
        return "image shorter than its header";
    case ImageFault::ImageMagic:
        return "wrong image header magic";
    case ImageFault::DeviceHeaderOutside:
        return "device header outside the image";
    case ImageFault::DeviceMagic:
        return "wrong device header magic";
    case ImageFault::ChecksumLengthOutside:
        return "checksum length beyond the image";
    }
    return "unknown fault";
}

ImageFault CheckSize(uint64_t imageSize) {
    if (imageSize == 0)
        return ImageFault::Empty;
    // A size equal to the working copy still fits: 262144 passes, 262145 is Oversize.
    if (imageSize > kWorkingCopyBytes)
        return ImageFault::Oversize;
    return ImageFault::Fits;
}

ImageFault CheckHeaders(const uint8_t* image, uint32_t imageSize) {
    if (imageSize < kImageHeaderBytes)
        return ImageFault::HeaderOutside;
    if (ReadLe32(image + kImageMagicAt) != kImageMagic)
        return ImageFault::ImageMagic;
    // Held in 64 bits so that an offset near 0xFFFFFFFF cannot wrap in the sum below and pass as
    // lying inside the image.
    const uint64_t device = ReadLe32(image + kDeviceHeaderOffsetAt);
    if (device + kDeviceHeaderBytes > imageSize)
        return ImageFault::DeviceHeaderOutside;
    if (ReadLe32(image + device) != kDeviceMagic)
        return ImageFault::DeviceMagic;
    // Checksum reads as many bytes as this field says, so a larger value would take it past the
    // image.
    if (ReadLe32(image + kChecksumLengthAt) > imageSize)
        return ImageFault::ChecksumLengthOutside;
    return ImageFault::Fits;
}

uint8_t* DeviceHeader(uint8_t* image) {
    return image + ReadLe32(image + kDeviceHeaderOffsetAt);
}

bool IsPersonalisedVersion(const uint8_t* deviceHeader) {
    for (const char* version : kPersonalisedVersions)
        if (std::memcmp(deviceHeader + kVersionAt, version, kVersionBytes) == 0)
            return true;
    return false;
}

void Personalise(uint8_t* image, const Identity& identity) {
    uint8_t* device = DeviceHeader(image);
    std::memcpy(device + kSerialAt, identity.serial, kSerialBytes);
    std::memcpy(device + kWwnAt, identity.wwn, kWwnBytes);
    std::memcpy(device + kModelAt, identity.model, kModelBytes);
    device[kClearedByteAt] = 0;
    // Cleared before summing, so that the old checksum cannot count towards the new one if the
    // field lies within the summed length.
    putLe16(image + kChecksumAt, 0);
    putLe16(image + kChecksumAt, Checksum(image, ReadLe32(image + kChecksumLengthAt)));
}

uint16_t Checksum(const uint8_t* bytes, uint32_t length) {
    uint32_t sum = 0; // held in 32 bits, as the maker's tool holds it
    uint32_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8;
    // An odd last byte is added as a low byte, as if a zero followed it.
    if (length % 2 != 0)
        sum += bytes[length - 1];
    if (sum > 0xFFFF) {
        // Carries above 16 bits are added back in, twice, as the first addition can carry again:
        // 0x1FFFF becomes 0x10000, then 0x10001, and the inverted low half returned is 0xFFFE.
        sum = (sum & 0xFFFF) + (sum >> 16);
        sum += sum >> 16;
    }
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

} // namespace zentria
