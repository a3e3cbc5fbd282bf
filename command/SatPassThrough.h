// SAT ATA PASS-THROUGH(16) command blocks (operation code 85h), in the two
// forms this program sends. EXTEND is 0, so only the low-order register bytes
// carry values; the high-order bytes and the control byte stay zero.
#pragma once

#include <cstdint>

namespace sat {

constexpr uint8_t kOpcode = 0x85;
constexpr int kCdbBytes = 16;

// Byte positions inside the block.
constexpr int kOpcodeByte = 0;
constexpr int kProtocolByte = 1; // protocol << 1 | EXTEND
constexpr int kFlagsByte = 2;    // T_DIR, BYT_BLOK, T_LENGTH
constexpr int kFeaturesByte = 4;
constexpr int kCountByte = 6;
constexpr int kLbaLowByte = 8;
constexpr int kLbaMidByte = 10;
constexpr int kLbaHighByte = 12;
constexpr int kDeviceByte = 13;
constexpr int kCommandByte = 14;

struct Form {
    uint8_t protocolByte;
    uint8_t flagsByte;
};

// PIO Data-In (4); T_DIR 1 (from the device), BYT_BLOK 1, T_LENGTH 2 (count
// register, in 512-byte blocks): the sector reads.
constexpr Form kPioDataIn{0x08, 0x0E};
// PIO Data-Out (5); T_DIR 0 (to the device), BYT_BLOK 1, T_LENGTH 2: the sector
// writes, the commands without data and one vendor read.
constexpr Form kPioDataOut{0x0A, 0x06};

// Builds a block of the given form from an 8-byte task file (features, count,
// LBA low, mid, high, device, command, reserved).
void buildCdb(const Form& form, const uint8_t* taskFile8, uint8_t* cdb16);

} // namespace sat
