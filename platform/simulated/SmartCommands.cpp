// The SMART feature set (B0h). Every SMART command carries the signature
// 4Fh/C2h in LBA mid/high; a drive aborts one that does not.
#include "platform/simulated/AtaCommandTable.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;

bool hasSmartSignature(const AtaRegisters& in) {
    return in.lbaMid == kSmartLbaMid && in.lbaHigh == kSmartLbaHigh;
}

} // namespace

void smartReadData(DriveState& drive, AtaExchange& x) {
    if (!hasSmartSignature(x.in) || x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    const Sector& smart = drive.description.smart;
    std::copy(smart.begin(), smart.end(), x.data.begin());
    x.transferred = kSectorBytes;
}

} // namespace simulated
