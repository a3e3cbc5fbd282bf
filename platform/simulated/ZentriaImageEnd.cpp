/*
 * Decides whether a segmented download may stand once its closing segment arrives.
 * endZentriaSegment picks out that segment, and zentriaChecksumWrong sums the pending image after
 * zentriaDeviceHeader has found both headers, so an image without them passes unchecked. A refusal
 * empties the pending image and its piece count in the drive's state.
 */
#include "platform/simulated/ZentriaImageEnd.h"

#include "platform/simulated/DriveCore.h"

namespace simulated {

namespace {

constexpr uint8_t kFirstSegment = 0xF1;
constexpr uint8_t kLastSpecialSegment = 0xF2;
constexpr uint8_t kLastSegment = 0xF3;
constexpr size_t kWholeSegmentBlocks = 256;

constexpr uint32_t kImageMagic = 0x704C37DF;
constexpr size_t kDeviceHeaderOffsetField = 12;
constexpr size_t kChecksumLengthField = 28;
constexpr size_t kChecksumField = 32;
constexpr uint32_t kDeviceMagic = 0xE0030CC2;
constexpr size_t kDeviceHeaderBytes = 80;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

bool closesImage(uint8_t subcommand, size_t blocks) {
    return subcommand == kLastSegment || subcommand == kLastSpecialSegment ||
           (subcommand == kFirstSegment && blocks < kWholeSegmentBlocks);
}

} // namespace

bool zentriaDeviceHeader(const std::vector<uint8_t>& image, uint64_t& at) {
    // The size test comes first because le32 checks no bounds.
    if (image.size() < kDeviceHeaderOffsetField + 4 || le32(image, 0) != kImageMagic)
        return false;
    // Held in 64 bits, so an offset near FFFFFFFFh plus 80 cannot wrap past the size test.
    at = le32(image, kDeviceHeaderOffsetField);
    return at + kDeviceHeaderBytes <= image.size() && le32(image, at) == kDeviceMagic;
}

bool zentriaChecksumWrong(const std::vector<uint8_t>& image) {
    // Both headers, 80 bytes and more, hold the checksum field.
    uint64_t header = 0;
    if (!zentriaDeviceHeader(image, header))
        return false;
    const uint64_t length = le32(image, kChecksumLengthField);
    if (length > image.size())
        return true;
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
        // The field's bytes count as zero but keep their positions, so later bytes stay on the
        // right half of their words.
        const bool field = i == kChecksumField || i == kChecksumField + 1;
        const uint32_t byte = field ? 0 : image[i];
        sum += i % 2 == 0 ? byte : byte << 8;
    }
    if (sum > 0xFFFF) {
        // A sum of 2FFFFh folds to FFFFh + 2 = 10001h, which carries again; the second step makes
        // 10002h, and the cast below keeps 0002h before comparing.
        sum = (sum & 0xFFFF) + (sum >> 16);
        sum += sum >> 16;
    }
    const uint16_t expected = static_cast<uint16_t>(~sum);
    const uint16_t stored =
        static_cast<uint16_t>(image[kChecksumField] | image[kChecksumField + 1] << 8);
    return expected != stored;
}

bool endZentriaSegment(DriveState& drive, uint8_t subcommand, size_t blocks) {
    MicrocodeState& m = drive.fixed.microcode;
    if (!closesImage(subcommand, blocks) || !zentriaChecksumWrong(m.pending))
        return true;
    m.pending.clear();
    m.piecesTaken = 0;
    return false;
}

} // namespace simulated
