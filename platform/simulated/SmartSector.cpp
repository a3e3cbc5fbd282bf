#include "platform/simulated/SmartSector.h"

namespace simulated {

namespace {

constexpr uint16_t kRevision = 0x0010;
constexpr int kAttributeTable = 2;
constexpr int kAttributeBytes = 12;
constexpr size_t kMaxAttributes = 30;

// Off-line data collection and self-test fields.
struct SmartField {
    int offset;
    uint8_t value;
};
const SmartField kCapabilityFields[] = {
    {362, 0x00},              // off-line collection status: never started
    {363, 0x00},              // self-test execution status: completed without error
    {364, 0x00}, {365, 0x00}, // off-line collection time (s)
    {367, 0x7B},              // off-line collection capability
    {368, 0x03}, {369, 0x00}, // SMART capability: saves data, supports auto-save
    {370, 0x01},              // error logging supported
    {372, 0x02},              // short self-test: 2 minutes
    {373, 0x0A},              // extended self-test: 10 minutes
};
constexpr int kChecksumByte = 511;

} // namespace

Sector buildSmartSector(const std::vector<SmartAttribute>& attributes) {
    Sector s{};
    s[0] = static_cast<uint8_t>(kRevision);
    s[1] = static_cast<uint8_t>(kRevision >> 8);
    for (size_t i = 0; i < attributes.size() && i < kMaxAttributes; ++i) {
        const SmartAttribute& a = attributes[i];
        uint8_t* e = &s[kAttributeTable + kAttributeBytes * i];
        e[0] = a.id;
        e[1] = static_cast<uint8_t>(a.flags);
        e[2] = static_cast<uint8_t>(a.flags >> 8);
        e[3] = a.current;
        e[4] = a.worst;
        for (int b = 0; b < 6; ++b)
            e[5 + b] = static_cast<uint8_t>(a.raw >> (8 * b));
    }
    for (const SmartField& f : kCapabilityFields)
        s[f.offset] = f.value;
    uint8_t sum = 0;
    for (int i = 0; i < kChecksumByte; ++i)
        sum = static_cast<uint8_t>(sum + s[i]);
    s[kChecksumByte] = static_cast<uint8_t>(0x100 - sum);
    return s;
}

} // namespace simulated
