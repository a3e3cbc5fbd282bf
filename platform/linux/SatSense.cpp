#include "platform/linux/SatSense.h"

namespace linuxdrives::sat {

namespace {

// Fixed-format sense: SAT's layout.
constexpr size_t kSatRegisters = 3;       // Error, Status, Device, Count(7:0)
constexpr size_t kSatCommandSpecific = 8; // flags, LBA(7:0), LBA(15:8), LBA(23:16)
// Fixed-format sense: older libata's layout.
constexpr size_t kLibataRegisters = 8; // Error, Status, Device, Count(7:0)
constexpr size_t kLibataFlags = 16;
constexpr size_t kLibataLbaLow = 17;
constexpr size_t kFixedMinimumBytes = 12; // through either layout's registers
constexpr uint8_t kFixedExtendBit = 0x80;

bool fromDescriptorSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (bytes < kSenseHeaderBytes)
        return false;
    size_t end = kSenseHeaderBytes + sense[kAdditionalLengthByte];
    if (end > bytes)
        end = bytes;
    for (size_t at = kSenseHeaderBytes; at + 2 <= end; at += 2 + sense[at + 1]) {
        const uint8_t* d = sense + at;
        if (d[0] != kAtaReturnDescriptor)
            continue;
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

bool plausibleStatus(uint8_t status) {
    return (status & kStatusBusy) == 0 && (status & kStatusDrdy) != 0;
}

uint8_t byteAt(const uint8_t* sense, size_t bytes, size_t at) {
    return at < bytes ? sense[at] : 0;
}

bool fromFixedSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (bytes < kFixedMinimumBytes)
        return false;
    const uint8_t* sat = sense + kSatRegisters;
    const uint8_t* libata = sense + kLibataRegisters;
    // The high-order bytes of a 48-bit command do not fit fixed format;
    // only the EXTEND flag says there were some.
    if (plausibleStatus(sat[1])) {
        out = ReturnedRegisters{};
        out.error = sat[0];
        out.status = sat[1];
        out.device = sat[2];
        out.count = sat[3];
        const uint8_t* specific = sense + kSatCommandSpecific;
        out.extend = specific[0] & kFixedExtendBit;
        out.lbaLow = specific[1];
        out.lbaMid = specific[2];
        out.lbaHigh = specific[3];
        return true;
    }
    if (plausibleStatus(libata[1])) {
        out = ReturnedRegisters{};
        out.error = libata[0];
        out.status = libata[1];
        out.device = libata[2];
        out.count = libata[3];
        out.extend = byteAt(sense, bytes, kLibataFlags) & kFixedExtendBit;
        out.lbaLow = byteAt(sense, bytes, kLibataLbaLow);
        return true;
    }
    return false;
}

} // namespace

bool returnedRegisters(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (!sense || bytes == 0)
        return false;
    switch (sense[0] & kResponseCodeMask) {
    case kDescriptorCurrent:
    case kDescriptorDeferred:
        return fromDescriptorSense(sense, bytes, out);
    case kFixedCurrent:
    case kFixedDeferred:
        return fromFixedSense(sense, bytes, out);
    default:
        return false;
    }
}

} // namespace linuxdrives::sat
