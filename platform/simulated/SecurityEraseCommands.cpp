// SECURITY ERASE PREPARE (F3h) and SECURITY ERASE UNIT (F4h): recorded, and
// answered as accepted. The security state of IDENTIFY word 128 and the
// erase's effect on the drive belong with that state.
#include "platform/simulated/FixedPurposeCommands.h"

#include <algorithm>

namespace simulated {

void securityErasePrepare(DriveState& drive, AtaExchange& /*x*/) {
    EraseRecord& e = drive.fixed.erase;
    ++e.prepares;
    e.prepared = true;
}

void securityEraseUnit(DriveState& drive, AtaExchange& x) {
    // The erase sector: control word and password. The count register is
    // not looked at (the program sends 0 with a one-sector transfer).
    if (x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    EraseRecord& e = drive.fixed.erase;
    std::copy(x.data.begin(), x.data.begin() + kSectorBytes, e.lastUnitSector.begin());
    ++e.units;
    e.prepared = false;
    x.transferred = kSectorBytes;
}

} // namespace simulated
