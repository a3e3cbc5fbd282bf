// The ATA registers a SAT translator returns in sense data, as the kernels
// this back end meets write them, and what they say of the command. Pure
// functions over the sense bytes: they read no byte past `bytes`, whatever
// the bytes hold.
#pragma once

#include "platform/SatWire.h"

#include <cstddef>
#include <cstdint>

namespace linuxdrives::sat {

// The sense layouts and the register bits are SatWire.h's.
using namespace satwire;

using ReturnedRegisters = AtaOutputRegisters;

// The sense key and additional sense code of any sense data.
struct SenseCode {
    uint8_t key = 0;
    uint8_t asc = 0;  // 0 when the sense is cut before it
    uint8_t ascq = 0; // likewise
};

// False when the sense has no key (null, empty, cut before it, or of a
// response code that is neither fixed nor descriptor format).
bool senseCodeOf(const uint8_t* sense, size_t bytes, SenseCode& out);

// The registers in `bytes` bytes of sense data (null or empty: none).
//
// Descriptor format (72h/73h): the ATA Status Return descriptor (09h),
// wherever it stands among the descriptors.
//
// Fixed format (70h/71h) comes in two layouts, told apart by what the
// kernel wrote, never by the register values:
// - SAT's: Error, Status, Device and Count(7:0) in INFORMATION (bytes 3-6),
//   flags and LBA(7:0), (15:8), (23:16) in COMMAND-SPECIFIC INFORMATION
//   (bytes 8-11). Kernels from 6.10 on write it and set VALID (byte 0 bit
//   7, F0h/F1h); a translator that writes it without VALID leaves
//   INFORMATION non-zero.
// - Older libata's (Debian 12's 6.1 among them): VALID clear, INFORMATION
//   left zero; Error, Status, Device and Count at bytes 8-11, the flags at
//   byte 16 and LBA(7:0) at byte 17; LBA(15:8) and (23:16) fall past the 18
//   bytes the kernel reports and read as zero.
//
// False when the sense holds no registers: another response code, a short
// or cut descriptor, fixed sense cut before byte 12.
bool returnedRegisters(const uint8_t* sense, size_t bytes, ReturnedRegisters& out);

// What the sense of a CHECK CONDITION says of an ATA PASS-THROUGH command.
enum class AtaAnswer {
    // RECOVERED ERROR with ATA PASS-THROUGH INFORMATION AVAILABLE: the
    // command ended and the registers are its answer (what CK_COND asks for).
    Completed,
    // The drive ended the command in error: a returned Status with ERR or DF
    // set (and BSY clear: with BSY set no other bit means anything).
    Refused,
    // Nothing the drive answered: a time-out, a reset, a translator's own
    // refusal, or registers the drive never filled in.
    None,
};

// The answer in the sense, and the registers when it is Completed or
// Refused.
AtaAnswer ataAnswerOf(const uint8_t* sense, size_t bytes, ReturnedRegisters& out);

} // namespace linuxdrives::sat
