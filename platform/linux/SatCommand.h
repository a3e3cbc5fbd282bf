// SAT ATA PASS-THROUGH(16): an ATA task file wrapped in a SCSI command
// block, and the ATA registers a translator returns in the sense data.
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

// Sense data.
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

// ATA Status bits that mark a command that ended in error.
constexpr uint8_t kStatusBusy = 0x80;
constexpr uint8_t kStatusDeviceFault = 0x20;
constexpr uint8_t kStatusErr = 0x01;
// What a drive reports after a command that completed: DRDY and DSC.
constexpr uint8_t kStatusCompleted = 0x50;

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
// CK_COND is always set so that the output registers come back.
std::array<uint8_t, kCdbBytes> ataPassThrough16(const TaskFile& task, Direction direction);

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

// The registers a translator returned in sense data: the ATA Status Return
// descriptor of descriptor-format sense, or the INFORMATION and
// COMMAND-SPECIFIC INFORMATION fields of fixed-format sense. Fixed-format
// sense carries them when it says so (ASC/ASCQ 00h/1Dh) or, for a command
// the drive ended in error, when its Status byte shows the error, which is
// how libata reports a failed command while fixed format is in use. False
// when the sense holds no registers.
bool returnedRegisters(const uint8_t* sense, size_t bytes, ReturnedRegisters& out);

} // namespace linuxdrives::sat
