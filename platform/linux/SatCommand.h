// SAT ATA PASS-THROUGH(16): an ATA task file wrapped in a SCSI command
// block. The registers a translator returns are read by SatSense.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace linuxdrives::sat {

constexpr uint8_t kOperationCode = 0x85;
constexpr size_t kCdbBytes = 16;

// Byte 1: MULTIPLE_COUNT (7-5), PROTOCOL (4-1), EXTEND (0).
constexpr int kProtocolShift = 1;
constexpr uint8_t kExtendBit = 0x01;
enum Protocol : uint8_t {
    kNonData = 3,
    kPioDataIn = 4,
    kPioDataOut = 5,
    kDma = 6,
};
// Byte 2: OFF_LINE (7-6), CK_COND (5), T_TYPE (4), T_DIR (3), BYT_BLOK (2), T_LENGTH (1-0).
constexpr uint8_t kCkCondBit = 0x20;
constexpr uint8_t kTDirFromDevice = 0x08;
constexpr uint8_t kBytBlokBit = 0x04;     // the length counts 512-byte blocks
constexpr uint8_t kTLengthInCount = 0x02; // the length is in the count register

// Register bytes: each register's high-order byte precedes its low byte.
constexpr int kFeaturesHigh = 3, kFeatures = 4;
constexpr int kCountHigh = 5, kCount = 6;
constexpr int kLbaLowHigh = 7, kLbaLow = 8;
constexpr int kLbaMidHigh = 9, kLbaMid = 10;
constexpr int kLbaHighHigh = 11, kLbaHigh = 12;
constexpr int kDevice = 13, kCommand = 14;

enum class Direction { None, In, Out };

// The task file as the Windows frames carry it: features, count, LBA low,
// mid, high, device, command, reserved (current), and the high-order bytes
// of a 48-bit command in the same positions (previous).
struct TaskFile {
    uint8_t current[8] = {};
    uint8_t previous[8] = {};
    bool extend = false; // a 48-bit command: previous is sent too
    bool dma = false;    // the DMA protocol instead of PIO
};

// The command block for a task file and the data direction of its frame.
// CK_COND is set on commands without data only: there the output registers
// are the answer. On a data command it makes libata end PIO data-in with
// CHECK CONDITION through AHCI (the registers of the data phase, DRQ set),
// and the kernel gives the registers in the sense of a command that failed
// anyway.
std::array<uint8_t, kCdbBytes> ataPassThrough16(const TaskFile& task, Direction direction);

} // namespace linuxdrives::sat
