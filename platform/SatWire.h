// The SAT and ATA values on the wire, as both drive back ends and their
// tests meet them: the ATA PASS-THROUGH(16) command block, the ATA status and
// error bits, the sense data a translator answers with, and the output
// registers it carries back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace satwire {

constexpr size_t kSectorBytes = 512;

// ---------------------------------------------------------------------------
// ATA PASS-THROUGH(16): an ATA task file wrapped in a SCSI command block.
constexpr uint8_t kPassThrough16 = 0x85;
constexpr size_t kPassThrough16Bytes = 16;

// Byte 1: MULTIPLE_COUNT (7-5), PROTOCOL (4-1), EXTEND (0).
constexpr int kProtocolByte = 1;
constexpr int kProtocolShift = 1;
constexpr uint8_t kProtocolMask = 0x0F;
constexpr uint8_t kExtendBit = 0x01;
enum Protocol : uint8_t {
    kHardReset = 0,
    kSoftReset = 1,
    kNonData = 3,
    kPioDataIn = 4,
    kPioDataOut = 5,
    kDma = 6,
    kDeviceDiagnostic = 8,
    kUdmaDataIn = 10,
    kUdmaDataOut = 11,
    kReturnResponse = 15,
};
// Byte 2: OFF_LINE (7-6), CK_COND (5), T_TYPE (4), T_DIR (3), BYT_BLOK (2), T_LENGTH (1-0).
constexpr int kFlagsByte = 2;
constexpr uint8_t kCkCondBit = 0x20;
constexpr uint8_t kTTypeBit = 0x10;
constexpr uint8_t kTDirFromDevice = 0x08;
constexpr uint8_t kBytBlokBit = 0x04; // the length counts 512-byte blocks
constexpr uint8_t kTLengthMask = 0x03;
constexpr uint8_t kTLengthInCount = 0x02; // the length is in the count register

// Register bytes: each register's high-order byte precedes its low byte.
constexpr int kFeaturesHigh = 3, kFeatures = 4;
constexpr int kCountHigh = 5, kCount = 6;
constexpr int kLbaLowHigh = 7, kLbaLow = 8;
constexpr int kLbaMidHigh = 9, kLbaMid = 10;
constexpr int kLbaHighHigh = 11, kLbaHigh = 12;
constexpr int kDevice = 13, kCommand = 14;

// ---------------------------------------------------------------------------
// ATA status and error register bits.
constexpr uint8_t kStatusBusy = 0x80;
constexpr uint8_t kStatusDrdy = 0x40; // device ready
constexpr uint8_t kStatusDeviceFault = 0x20;
constexpr uint8_t kStatusSeekComplete = 0x10; // DSC, set by drives on completion
constexpr uint8_t kStatusErr = 0x01;          // the command failed; see Error
// What a drive reports after a command that completed: DRDY and DSC.
constexpr uint8_t kStatusCompleted = kStatusDrdy | kStatusSeekComplete; // 50h
// A failed command: DRDY and ERR, as the kernel hands the registers of an
// aborted command back (DSC is not set then).
constexpr uint8_t kStatusFailed = kStatusDrdy | kStatusErr; // 41h
constexpr uint8_t kErrorAbort = 0x04;                       // ABRT: command aborted

// ---------------------------------------------------------------------------
// Sense data.
constexpr uint8_t kResponseCodeMask = 0x7F;
constexpr uint8_t kFixedCurrent = 0x70;
constexpr uint8_t kFixedDeferred = 0x71;
constexpr uint8_t kDescriptorCurrent = 0x72;
constexpr uint8_t kDescriptorDeferred = 0x73;
constexpr uint8_t kSenseKeyMask = 0x0F;

// Fixed-format sense: VALID (byte 0 bit 7) says INFORMATION (bytes 3-6)
// holds what the command defines there.
constexpr uint8_t kFixedValidBit = 0x80;
constexpr size_t kFixedSenseKeyByte = 2;
constexpr size_t kFixedInformationByte = 3;
constexpr size_t kFixedInformationBytes = 4;
constexpr size_t kFixedCommandSpecificByte = 8;
constexpr size_t kFixedAscByte = 12;
constexpr size_t kFixedAscqByte = 13;

// Sense keys.
constexpr uint8_t kSenseRecoveredError = 0x01;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseUnitAttention = 0x06;
constexpr uint8_t kSenseAbortedCommand = 0x0B;

// Additional sense codes and qualifiers.
constexpr uint8_t kAscNone = 0x00;
constexpr uint8_t kAscqNone = 0x00;
constexpr uint8_t kAscqAtaInformationAvailable = 0x1D; // with ASC 00h
constexpr uint8_t kAscInvalidOperationCode = 0x20;
constexpr uint8_t kAscInvalidFieldInCdb = 0x24;

// Descriptor-format sense: the header, and the ATA Status Return descriptor.
constexpr size_t kSenseHeaderBytes = 8;
constexpr size_t kSenseKeyByte = 1;
constexpr size_t kAscByte = 2;
constexpr size_t kAscqByte = 3;
constexpr size_t kAdditionalLengthByte = 7;
constexpr uint8_t kAtaReturnDescriptor = 0x09;
constexpr uint8_t kAtaReturnDescriptorLength = 0x0C; // bytes after the first two
constexpr uint8_t kDescriptorExtendBit = 0x01;
constexpr size_t kAtaReturnSenseBytes = kSenseHeaderBytes + 2 + kAtaReturnDescriptorLength; // 22

// The output registers: Error in place of features, Status in place of
// command. With extend set, the *High members are the previous (high-order)
// bytes of a 48-bit command.
struct AtaOutputRegisters {
    uint8_t error = 0;
    uint8_t count = 0;
    uint8_t lbaLow = 0;
    uint8_t lbaMid = 0;
    uint8_t lbaHigh = 0;
    uint8_t device = 0;
    uint8_t status = kStatusCompleted;
    bool extend = false;
    uint8_t countHigh = 0;
    uint8_t lbaLowHigh = 0;
    uint8_t lbaMidHigh = 0;
    uint8_t lbaHighHigh = 0;

    bool failed() const { return (status & kStatusErr) != 0; }
};

// Descriptor-format sense (72h) with no descriptor.
std::vector<uint8_t> descriptorSense(uint8_t key, uint8_t asc, uint8_t ascq);
// Descriptor-format sense with an ATA Status Return descriptor carrying the
// output registers.
std::vector<uint8_t> ataReturnSense(uint8_t key, uint8_t asc, uint8_t ascq,
                                    const AtaOutputRegisters& r);

} // namespace satwire
