#include "platform/linux/SatCommand.h"

namespace linuxdrives::sat {

namespace {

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

} // namespace

std::array<uint8_t, kCdbBytes> ataPassThrough16(const TaskFile& task, Direction direction) {
    std::array<uint8_t, kCdbBytes> cdb{};
    cdb[0] = kPassThrough16;
    cdb[kProtocolByte] = static_cast<uint8_t>(protocolOf(direction, task.dma) << kProtocolShift) |
                         (task.extend ? kExtendBit : 0);
    cdb[kFlagsByte] = (direction == Direction::None ? kCkCondBit : 0) | transferFlagsOf(direction);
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

} // namespace linuxdrives::sat
