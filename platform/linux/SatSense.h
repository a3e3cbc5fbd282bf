// The ATA registers a SAT translator returns in sense data, as the kernels
// this back end meets write them. A pure function over the sense bytes: it
// reads no byte past `bytes`, whatever they hold.
#pragma once

#include "platform/SatWire.h"

#include <cstddef>
#include <cstdint>

namespace linuxdrives::sat {

// The sense layouts and the register bits are SatWire.h's.
using namespace satwire;

using ReturnedRegisters = AtaOutputRegisters;

// The registers in `bytes` bytes of sense data (null or empty: none).
//
// Descriptor format (72h/73h): the ATA Status Return descriptor (09h),
// wherever it stands among the descriptors.
//
// Fixed format (70h/71h) comes in two layouts:
// - SAT's: Error, Status, Device and Count(7:0) in INFORMATION (bytes 3-6),
//   flags and LBA(7:0), (15:8), (23:16) in COMMAND-SPECIFIC INFORMATION
//   (bytes 8-11); newer kernels write this.
// - Older libata's (Debian 12's 6.1 among them): Error, Status, Device and
//   Count at bytes 8-11, INFORMATION left zero, the flags at byte 16 and
//   LBA(7:0) at byte 17; LBA(15:8) and (23:16) fall past the 18 bytes the
//   kernel reports and read as zero.
// The layout is the one whose Status byte is plausible: BSY clear, DRDY
// set, as a drive that has ended a command reports it. SAT's is tried first.
//
// False when the sense holds no registers: another response code, a short
// or cut descriptor, or fixed sense without a plausible Status in either
// layout (a translator's own refusal, for one).
bool returnedRegisters(const uint8_t* sense, size_t bytes, ReturnedRegisters& out);

} // namespace linuxdrives::sat
