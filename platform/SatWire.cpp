#include "platform/SatWire.h"

#include <iterator>

namespace satwire {

std::vector<uint8_t> descriptorSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    std::vector<uint8_t> s(kSenseHeaderBytes, 0);
    s[0] = kDescriptorCurrent;
    s[kSenseKeyByte] = key & kSenseKeyMask;
    s[kAscByte] = asc;
    s[kAscqByte] = ascq;
    return s;
}

std::vector<uint8_t> ataReturnSense(uint8_t key, uint8_t asc, uint8_t ascq,
                                    const AtaOutputRegisters& r) {
    std::vector<uint8_t> s = descriptorSense(key, asc, ascq);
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
    s.insert(s.end(), std::begin(d), std::end(d));
    s[kAdditionalLengthByte] = static_cast<uint8_t>(s.size() - kSenseHeaderBytes);
    return s;
}

} // namespace satwire
