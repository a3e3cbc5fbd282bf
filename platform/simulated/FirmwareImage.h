// The revision a firmware image carries, as a drive of the maker takes it
// into its IDENTIFY data (words 23-26) when a reset activates the image.
//
// Sorvik platform: image bytes 256-263. A drive whose present revision
// begins with '1' takes them as text in reading order; every other one takes
// them as the bytes of its IDENTIFY words 23-26, so that its revision then
// reads with the bytes of each pair exchanged (ABCDEFGH reads BADCFEHG).
//
// Zentria platform: the image header (magic 704C37DFh at byte 0) gives at
// bytes 12-15 the offset of the device header (magic E0030CC2h), whose 80
// bytes must lie inside the image, and the image's header checksum must
// hold (ZentriaImageEnd.h); the 4-character version text at device
// header bytes 32-35 follows the first two characters of the drive's present
// revision (the platform's prefix, which the program reads), and blanks fill
// the last two.
//
// An image without a revision (too short, wrong headers) leaves the revision
// as it was; the answer is then false.
#pragma once

#include "platform/simulated/MakerPlatform.h"
#include "platform/simulated/SimulatedBackend.h"

#include <cstdint>
#include <vector>

namespace simulated {

bool takeFirmwareRevision(MakerPlatform platform, const std::vector<uint8_t>& image,
                          Sector& identify);

// Puts the integrity byte right after a change, when the data carry the
// integrity signature (word 255 low byte A5h).
void refreshIdentifyChecksum(Sector& identify);

} // namespace simulated
