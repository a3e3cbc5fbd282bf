// IDENTIFY DEVICE (ECh): one sector of identity data, whatever the count.
#include "platform/simulated/AtaCommandTable.h"

#include <algorithm>

namespace simulated {

void identifyDevice(DriveState& drive, AtaExchange& x) {
    if (x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    const Sector& id = drive.description.identify;
    std::copy(id.begin(), id.end(), x.data.begin());
    x.transferred = kSectorBytes;
}

} // namespace simulated
