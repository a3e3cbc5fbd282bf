// The maker's vendor BIOS commands, carried by B0h/D6h without the SMART
// signature in LBA mid/high (the SMART WRITE LOG handler hands them over):
//   BIOS identity read  LBA low AAh, LBA mid E1h, count 1: one sector from the
//                       drive. The host sends it with a data-out SAT block and
//                       DataIn set to read; the drive follows the frame's own
//                       direction and length, as the drives this program was
//                       written for do.
//   BIOS download       count B8h (184 sectors), LBA low AAh, LBA mid 98h,
//                       device E0h: the BIOS image, to the drive.
// Any other register set, or a drive without a BIOS, is aborted as a plain
// drive aborts an unknown command.
//
// Facts of the description (DriveDescription::extra):
//   bios_version  the version characters the identity sector reports
//                 ("1.0.3": bytes 4, 5, 6 of the sector; points skipped);
//                 empty: the BIOS area is erased (bytes 4-11 read FFh);
//                 missing: the drive has no BIOS and aborts both commands
//   bios_id       the four-character BIOS ID (bytes 8-11 of the sector)
//   bios_id.bin   a whole identity sector, in place of the two above (a
//                 folder's vendor sector)
//
// A download keeps the image (FixedPurposeState::bios) and takes the drive's
// BIOS version from it at once, the way the program reads the image: version
// numbers at image bytes 6, 8 and 10 and the BIOS ID at bytes 35 and 34. Each
// version number becomes one lowercase hexadecimal digit (its low digit when
// it is above 0Fh, which one character cannot show); the BIOS ID becomes the
// two bytes as two digits each, byte 35 first. An image shorter than 36 bytes
// is kept but changes nothing.
#pragma once

#include "platform/simulated/AtaCommand.h"

namespace simulated {

struct DriveState;

void vendorB0Write(DriveState& drive, AtaExchange& x);

} // namespace simulated
