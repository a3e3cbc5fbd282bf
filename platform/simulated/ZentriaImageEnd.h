// A Zentria-platform drive at the end of a segmented firmware download: the
// segment that closes the image (subcommand F2h or F3h, or a first segment
// F1h shorter than a whole segment of 256 blocks, which is then the only one)
// makes the drive check the image it holds. The image becomes the drive's
// firmware at the next DEVICE RESET (standing in for the restart the program
// asks for), which checks it once more: an only segment of exactly 256
// blocks cannot be told from a first one.
//
// The check is the header checksum: the one's complement of the folded
// 32-bit sum of the little-endian words of the first N image bytes (N at
// image bytes 28-31, an odd last byte added as it is), the checksum field
// (bytes 32-33) counted as zero, must equal that field. An image with both
// headers whose checksum is wrong, or whose N passes the received bytes, is
// refused at its closing segment (ABRT) and dropped, and a reset does not
// take it: the drive keeps the firmware it has. An image without the two
// headers carries no revision, so a reset leaves the revision as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simulated {

struct DriveState;

// After a segment was added to the pending image; false: refuse it (the
// pending image is then dropped).
bool endZentriaSegment(DriveState& drive, uint8_t subcommand, size_t blocks);

// Whether the image carries both headers: the image header with its magic,
// and the device header it points to (its offset at image byte 12), whole
// and with its magic; at: that offset.
bool zentriaDeviceHeader(const std::vector<uint8_t>& image, uint64_t& at);

// Whether the image carries both headers and a wrong checksum.
bool zentriaChecksumWrong(const std::vector<uint8_t>& image);

} // namespace simulated
