#include "platform/SatWire.h"

#include <algorithm>
#include <iterator>

namespace satwire {

namespace {

// Descriptor-format sense of `bytes` bytes: the header, the rest zero.
std::vector<uint8_t> descriptorHeader(size_t bytes, uint8_t key, uint8_t asc, uint8_t ascq) {
    std::vector<uint8_t> s(bytes, 0);
    s[0] = kDescriptorCurrent;
    s[kSenseKeyByte] = key & kSenseKeyMask;
    s[kAscByte] = asc;
    s[kAscqByte] = ascq;
    s[kAdditionalLengthByte] = static_cast<uint8_t>(bytes - kSenseHeaderBytes);
    return s;
}

} // namespace

std::vector<uint8_t> descriptorSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    return descriptorHeader(kSenseHeaderBytes, key, asc, ascq);
}

std::vector<uint8_t> ataReturnSense(uint8_t key, uint8_t asc, uint8_t ascq,
                                    const AtaOutputRegisters& r) {
    // Made at its full size and filled in place: no insertion that grows it.
    std::vector<uint8_t> s = descriptorHeader(kAtaReturnSenseBytes, key, asc, ascq);
    // The descriptor interleaves high and low register bytes as the CDB does.
    const uint8_t d[2 + kAtaReturnDescriptorLength] = {
        kAtaReturnDescriptor,
        kAtaReturnDescriptorLength,
        static_cast<uint8_t>(r.extend ? kDescriptorExtendBit : 0x00),
        r.error,
        r.countHigh,
        r.count,
        r.lbaLowHigh,
        r.lbaLow,
        r.lbaMidHigh,
        r.lbaMid,
        r.lbaHighHigh,
        r.lbaHigh,
        r.device,
        r.status,
    };
    static_assert(kSenseHeaderBytes + sizeof d == kAtaReturnSenseBytes, "one descriptor");
    std::copy(std::begin(d), std::end(d), s.begin() + kSenseHeaderBytes);
    return s;
}

} // namespace satwire
