#include "platform/linux/SatCommand.h"

namespace linuxdrives::sat {

namespace {

// Fixed-format sense positions.
constexpr size_t kFixedInformation = 3;     // Error, Status, Device, Count(7:0)
constexpr size_t kFixedCommandSpecific = 8; // flags, LBA(7:0), LBA(15:8), LBA(23:16)
constexpr size_t kFixedAsc = 12;
constexpr size_t kFixedAscq = 13;
constexpr size_t kFixedMinimumBytes = 14;
constexpr uint8_t kFixedExtendBit = 0x80;

// Descriptor-format sense positions.
constexpr size_t kDescriptorAsc = 2;
constexpr size_t kDescriptorAscq = 3;
constexpr size_t kDescriptorAdditionalLength = 7;
constexpr size_t kDescriptorHeaderBytes = 8;

uint8_t protocolOf(Direction direction, bool dma) {
    switch (direction) {
    case Direction::In:
        return dma ? kDma : kPioDataIn;
    case Direction::Out:
        return dma ? kDma : kPioDataOut;
    case Direction::None:
    default:
        return kNonData;
    }
}

// T_DIR, BYT_BLOK and T_LENGTH: a data command counts its blocks in the
// count register, as the program's own SAT blocks do; a command without data
// has no length.
uint8_t transferFlagsOf(Direction direction) {
    switch (direction) {
    case Direction::In:
        return kTDirFromDevice | kBytBlokBit | kTLengthInCount;
    case Direction::Out:
        return kBytBlokBit | kTLengthInCount;
    case Direction::None:
    default:
        return 0;
    }
}

bool fromDescriptorSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (bytes < kDescriptorHeaderBytes)
        return false;
    size_t end = kDescriptorHeaderBytes + sense[kDescriptorAdditionalLength];
    if (end > bytes)
        end = bytes;
    for (size_t at = kDescriptorHeaderBytes; at + 2 <= end; at += 2 + sense[at + 1]) {
        const uint8_t* d = sense + at;
        if (d[0] != kAtaReturnDescriptor)
            continue;
        if (d[1] < kAtaReturnDescriptorLength || at + 2 + kAtaReturnDescriptorLength > end)
            return false;
        out.extend = d[2] & kExtendBit;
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

bool showsAtaError(uint8_t status) {
    return (status & kStatusBusy) == 0 && (status & (kStatusErr | kStatusDeviceFault)) != 0;
}

bool fromFixedSense(const uint8_t* sense, size_t bytes, ReturnedRegisters& out) {
    if (bytes < kFixedMinimumBytes)
        return false;
    const uint8_t* info = sense + kFixedInformation;
    const bool announced =
        sense[kFixedAsc] == 0x00 && sense[kFixedAscq] == kAsqAtaInformationAvailable;
    if (!announced && !showsAtaError(info[1]))
        return false;
    out = ReturnedRegisters{};
    out.error = info[0];
    out.status = info[1];
    out.device = info[2];
    out.count = info[3];
    // The high-order bytes of a 48-bit command do not fit fixed format;
    // only the EXTEND flag says there were some.
    const uint8_t* specific = sense + kFixedCommandSpecific;
    out.extend = specific[0] & kFixedExtendBit;
    out.lbaLow = specific[1];
    out.lbaMid = specific[2];
    out.lbaHigh = specific[3];
    return true;
}

} // namespace

std::array<uint8_t, kCdbBytes> ataPassThrough16(const TaskFile& task, Direction direction) {
    std::array<uint8_t, kCdbBytes> cdb{};
    cdb[0] = kOperationCode;
    cdb[1] = static_cast<uint8_t>(protocolOf(direction, task.dma) << kProtocolShift) |
             (task.extend ? kExtendBit : 0);
    cdb[2] = kCkCondBit | transferFlagsOf(direction);
    const uint8_t* r = task.current;
    cdb[kFeatures] = r[0];
    cdb[kCount] = r[1];
    cdb[kLbaLow] = r[2];
    cdb[kLbaMid] = r[3];
    cdb[kLbaHigh] = r[4];
    cdb[kDevice] = r[5];
    cdb[kCommand] = r[6];
    // With EXTEND 0 the high-order bytes stay zero.
    if (task.extend) {
        const uint8_t* h = task.previous;
        cdb[kFeaturesHigh] = h[0];
        cdb[kCountHigh] = h[1];
        cdb[kLbaLowHigh] = h[2];
        cdb[kLbaMidHigh] = h[3];
        cdb[kLbaHighHigh] = h[4];
    }
    return cdb;
}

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
