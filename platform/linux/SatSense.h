// The ATA registers a SAT translator returns in sense data, as the kernels
// this back end meets write them. A pure function over the sense bytes: it
// reads no byte past `bytes`, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace linuxdrives::sat {

constexpr uint8_t kResponseCodeMask = 0x7F;
constexpr uint8_t kFixedCurrent = 0x70;
constexpr uint8_t kFixedDeferred = 0x71;
constexpr uint8_t kDescriptorCurrent = 0x72;
constexpr uint8_t kDescriptorDeferred = 0x73;
constexpr uint8_t kSenseKeyMask = 0x0F;
constexpr uint8_t kAsqAtaInformationAvailable = 0x1D; // with ASC 00h
// The ATA Status Return descriptor of descriptor-format sense.
constexpr uint8_t kAtaReturnDescriptor = 0x09;
constexpr uint8_t kAtaReturnDescriptorLength = 0x0C;

// ATA Status bits.
constexpr uint8_t kStatusBusy = 0x80;
constexpr uint8_t kStatusReady = 0x40; // DRDY
constexpr uint8_t kStatusDeviceFault = 0x20;
constexpr uint8_t kStatusErr = 0x01;
// What a drive reports after a command that completed: DRDY and DSC.
constexpr uint8_t kStatusCompleted = 0x50;

// The output registers: Error in place of features, Status in place of command.
struct ReturnedRegisters {
    uint8_t error = 0;
    uint8_t count = 0;
    uint8_t lbaLow = 0;
    uint8_t lbaMid = 0;
    uint8_t lbaHigh = 0;
    uint8_t device = 0;
    uint8_t status = 0;
    bool extend = false;
    uint8_t countHigh = 0;
    uint8_t lbaLowHigh = 0;
    uint8_t lbaMidHigh = 0;
    uint8_t lbaHighHigh = 0;
};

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
