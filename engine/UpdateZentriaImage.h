// The firmware image of Zentria-platform drives: its two headers, the range
// checks that keep every read and write inside the working copy, the drive
// identity written into the device header and the header checksum.
//
// The image starts with the image header; the device header lies at the
// offset the image header gives. Numbers are little-endian.
#pragma once

#include "engine/DriveRecord.h"

#include <cstdint>
#include <functional>

namespace zentria {

// The step's buffers and the segments.
constexpr uint32_t kWorkingCopyBytes = 262144;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSegmentSectors = 256;
constexpr uint32_t kSegmentBytes = kSegmentSectors * kSectorBytes; // 131,072
constexpr uint32_t kScsiHeaderRoom = 44;                           // SCSI_PASS_THROUGH

// Image header.
constexpr uint32_t kImageMagic = 0x704C37DF;
constexpr uint32_t kImageMagicAt = 0;
constexpr uint32_t kDeviceHeaderOffsetAt = 12;
constexpr uint32_t kChecksumLengthAt = 28;
constexpr uint32_t kChecksumAt = 32; // uint16
constexpr uint32_t kImageHeaderBytes = 34;

// Device header.
constexpr uint32_t kDeviceMagic = 0xE0030CC2;
constexpr uint32_t kDeviceHeaderBytes = 80;
constexpr uint32_t kSerialAt = 12;
constexpr uint32_t kSerialBytes = 20;
constexpr uint32_t kVersionAt = 32;
constexpr uint32_t kVersionBytes = 4;
constexpr uint32_t kModelAt = 40;
constexpr uint32_t kModelBytes = 16;
constexpr uint32_t kClearedByteAt = 70; // low byte of the word at 70-71
constexpr uint32_t kWwnAt = 72;
constexpr uint32_t kWwnBytes = 8;

// The device-header versions whose images carry the drive's identity.
constexpr const char* kPersonalisedVersions[] = {"1.13", "3.12"};

// A generated serial: the maker's prefix, then characters of the alphabet.
constexpr char kGeneratedSerialPrefix[] = "KYT-";
constexpr char kSerialAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint32_t kSerialAlphabetSize = sizeof kSerialAlphabet - 1; // 36
// World-wide-name bytes 0-3 (NAA, OUI, the first vendor digit) stay the drive's.
constexpr uint32_t kWwnKeptBytes = 4;

struct Identity {
    uint8_t serial[kSerialBytes] = {};
    uint8_t model[kModelBytes] = {};
    uint8_t wwn[kWwnBytes] = {}; // most significant byte first
};

// Serial, model and world-wide name of the drive's record, as image bytes.
Identity IdentityOf(const DriveRecord& record);

// The drive has an identity of its own: the maker's name in its serial, or a
// world-wide name whose vendor part is not zero.
bool HasOwnIdentity(const Identity& identity);

// Replaces the serial and the vendor part of the world-wide name. seedMs is
// asked for each seed (the local time's milliseconds), pause runs between
// the two draws.
void GenerateIdentity(Identity& identity, const std::function<uint32_t()>& seedMs,
                      const std::function<void()>& pause);

// Why an image cannot be taken; Fits when it can.
enum class ImageFault {
    Fits,
    Empty,
    Oversize,              // larger than the working copy
    HeaderOutside,         // shorter than the image header
    ImageMagic,            // wrong image-header magic
    DeviceHeaderOutside,   // the device header's 80 bytes pass the image's end
    DeviceMagic,           // wrong device-header magic
    ChecksumLengthOutside, // the checksum would cover bytes past the image's end
};
const char* Describe(ImageFault fault);

// The size alone: an empty image or one the working copy cannot hold.
ImageFault CheckSize(uint64_t imageSize);
// Both headers of an image of imageSize bytes (which CheckSize accepted) at
// the start of a working copy.
ImageFault CheckHeaders(const uint8_t* image, uint32_t imageSize);

// The device header of an image that CheckHeaders accepted.
uint8_t* DeviceHeader(uint8_t* image);
// Its version is one whose images carry the drive's identity.
bool IsPersonalisedVersion(const uint8_t* deviceHeader);

// Writes the identity into the device header, clears byte 70 and recomputes
// the header checksum (an image that CheckHeaders accepted).
void Personalise(uint8_t* image, const Identity& identity);

// The one's complement of the folded 32-bit sum of the little-endian words
// of bytes [0, length), an odd last byte added as it is (RFC 1071).
uint16_t Checksum(const uint8_t* bytes, uint32_t length);

uint32_t ReadLe32(const uint8_t* at);

} // namespace zentria
