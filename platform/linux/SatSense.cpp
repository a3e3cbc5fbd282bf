/*
 * Turns the raw sense bytes of a CHECK CONDITION into ATA output registers and a verdict on the
 * command. Control starts at ataAnswerOf, which needs both the registers and the sense code, and
 * each of these picks its parser from the response code in byte 0. The parsers keep no state
 * between calls and compare lengths with the byte count before they index.
 */
#include "platform/linux/SatSense.h"

#include <algorithm>

namespace linuxdrives::sat {

namespace {

// Fixed-format sense: SAT's layout, Error, Status, Device and Count(7:0) in
// INFORMATION, the flags and LBA(7:0), (15:8), (23:16) in COMMAND-SPECIFIC
// INFORMATION.
constexpr size_t kSatRegisters = kFixedInformationByte;
constexpr size_t kSatCommandSpecific = kFixedCommandSpecificByte;
// Fixed-format sense: older libata's layout.
constexpr size_t kLibataRegisters = 8; // Error, Status, Device, Count(7:0)
constexpr size_t kLibataFlags = 16;
constexpr size_t kLibataLbaLow = 17;
constexpr size_t kFixedMinimumBytes = 12; // through either layout's registers
constexpr uint8_t kFixedExtendBit = 0x80;

// A byte past the end reads as zero, so a cut sense gives zero fields instead of failing the whole
// parse.
uint8_t byteAt(const uint8_t* sense, size_t bytes, size_t at) {
    return at < bytes ? sense[at] : 0;
}

// The mask drops the VALID bit, so F0h is recognised as fixed format just like 70h.
bool isFixed(uint8_t responseCode) {
    const uint8_t code = responseCode & kResponseCodeMask;
    return code == kFixedCurrent || code == kFixedDeferred;
}

bool isDescriptor(uint8_t responseCode) {
    const uint8_t code = responseCode & kResponseCodeMask;
    return code == kDescriptorCurrent || code == kDescriptorDeferred;
}

// Leaves out untouched unless the descriptor is found whole.
bool fromDescriptorSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (bytes < kSenseHeaderBytes)
        return false;
    // The walk stops at the length the sense claims or at the bytes present, whichever is less. A
    // claimed 14 gives 8 + 14 = 22, but with 18 bytes in the buffer the end is 18, and a 14-byte
    // descriptor starting at 8 is then refused as cut.
    size_t end = kSenseHeaderBytes + sense[kAdditionalLengthByte];
    if (end > bytes)
        end = bytes;
    // A descriptor is a type byte, a length byte and that many more bytes. The step is at least 2,
    // so a zero length cannot stall the loop, and the condition keeps both leading bytes in range.
    for (size_t at = kSenseHeaderBytes; at + 2 <= end; at += 2 + sense[at + 1]) {
        const uint8_t* d = sense + at;
        if (d[0] != kAtaReturnDescriptor)
            continue;
        // Both tests must pass before d[13] is read: the descriptor has to claim enough bytes, and
        // they have to lie before the end.
        if (d[1] < kAtaReturnDescriptorLength || at + 2 + kAtaReturnDescriptorLength > end)
            return false;
        out = ReturnedRegisters{};
        out.extend = d[2] & kDescriptorExtendBit;
        out.error = d[3];
        out.countHigh = d[4];
        out.count = d[5];
        out.lbaLowHigh = d[6];
        out.lbaLow = d[7];
        out.lbaMidHigh = d[8];
        out.lbaMid = d[9];
        out.lbaHighHigh = d[10];
        out.lbaHigh = d[11];
        out.device = d[12];
        out.status = d[13];
        return true;
    }
    return false;
}

// SAT's layout when the kernel says INFORMATION is valid, or when it holds
// anything at all (the older layout leaves it zero).
bool satLayout(const uint8_t* sense) {
    const uint8_t* information = sense + kFixedInformationByte;
    return (sense[0] & kFixedValidBit) != 0 ||
           std::any_of(information, information + kFixedInformationBytes,
                       [](uint8_t b) { return b != 0; });
}

bool fromFixedSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    // From here on bytes 0 to 11 can be indexed directly. Anything later, such as the older
    // layout's flags, has to go through byteAt.
    if (bytes < kFixedMinimumBytes)
        return false;
    out = ReturnedRegisters{};
    // The high-order bytes of a 48-bit command do not fit fixed format;
    // only the EXTEND flag says there were some.
    if (satLayout(sense)) {
        const uint8_t* sat = sense + kSatRegisters;
        const uint8_t* specific = sense + kSatCommandSpecific;
        out.error = sat[0];
        out.status = sat[1];
        out.device = sat[2];
        out.count = sat[3];
        out.extend = specific[0] & kFixedExtendBit;
        out.lbaLow = specific[1];
        out.lbaMid = specific[2];
        out.lbaHigh = specific[3];
        return true;
    }
    const uint8_t* libata = sense + kLibataRegisters;
    out.error = libata[0];
    out.status = libata[1];
    out.device = libata[2];
    out.count = libata[3];
    // Sense of 12 to 16 bytes still yields the first four registers, with extend false and LBA low
    // zero.
    out.extend = byteAt(sense, bytes, kLibataFlags) & kFixedExtendBit;
    out.lbaLow = byteAt(sense, bytes, kLibataLbaLow);
    return true;
}

bool informationAvailable(const SenseCode& code) {
    return code.key == kSenseRecoveredError && code.asc == kAscNone &&
           code.ascq == kAscqAtaInformationAvailable;
}

// Status 51h (ERR set, BSY clear) is a refusal, D1h is not because BSY is set, and an unfilled 00h
// is not either.
bool refusedStatus(uint8_t status) {
    return (status & kStatusBusy) == 0 && (status & (kStatusErr | kStatusDeviceFault)) != 0;
}

} // namespace

bool senseCodeOf(const uint8_t* sense, size_t bytes, SenseCode& out) {
    out = SenseCode{};
    if (!sense || bytes == 0)
        return false;
    // Fixed format keeps key, ASC and ASCQ at bytes 2, 12 and 13, descriptor format at 1, 2 and 3.
    size_t keyAt = 0, ascAt = 0, ascqAt = 0;
    if (isFixed(sense[0])) {
        keyAt = kFixedSenseKeyByte, ascAt = kFixedAscByte, ascqAt = kFixedAscqByte;
    } else if (isDescriptor(sense[0])) {
        keyAt = kSenseKeyByte, ascAt = kAscByte, ascqAt = kAscqByte;
    } else {
        return false;
    }
    if (bytes <= keyAt)
        return false;
    out.key = sense[keyAt] & kSenseKeyMask;
    out.asc = byteAt(sense, bytes, ascAt);
    out.ascq = byteAt(sense, bytes, ascqAt);
    return true;
}

bool returnedRegisters(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (!sense || bytes == 0)
        return false;
    if (isDescriptor(sense[0]))
        return fromDescriptorSense(sense, bytes, out);
    if (isFixed(sense[0]))
        return fromFixedSense(sense, bytes, out);
    return false;
}

AtaAnswer ataAnswerOf(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    SenseCode code;
    // Without registers even a matching sense code gives None. The registers may already be filled
    // in when None comes back, so callers must go by the return value.
    if (!returnedRegisters(sense, bytes, out) || !senseCodeOf(sense, bytes, code))
        return AtaAnswer::None;
    if (informationAvailable(code))
        return AtaAnswer::Completed;
    return refusedStatus(out.status) ? AtaAnswer::Refused : AtaAnswer::None;
}

} // namespace linuxdrives::sat
