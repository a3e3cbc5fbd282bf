// DEVICE RESET (08h) on the maker's drives: the firmware image assembled from
// DOWNLOAD MICROCODE becomes active, its revision the drive's own; the vendor
// functions lock again and a pending SECURITY ERASE PREPARE is forgotten. The
// drive answers with its reset signature, or, described with device_reset
// "aborts", aborts the command after it took effect: a drive without the
// PACKET feature set may do so by the standard while it activates new
// firmware. A drive of another maker aborts the command and does nothing.
#include "platform/simulated/FirmwareImage.h"
#include "platform/simulated/FixedPurposeCommands.h"
#include "platform/simulated/MakerPlatform.h"
#include "platform/simulated/SctState.h"

#include <utility>

namespace simulated {

namespace {

constexpr char kResetAnswerKey[] = "device_reset";
constexpr char kResetAborts[] = "aborts";

bool abortsReset(const DriveDescription& d) {
    auto it = d.extra.find(kResetAnswerKey);
    return it != d.extra.end() && it->second == kResetAborts;
}

} // namespace

void deviceReset(DriveState& drive, AtaExchange& x) {
    const MakerPlatform platform = makerPlatform(drive.description);
    if (platform == MakerPlatform::None) {
        abortCommand(x);
        return;
    }
    MicrocodeState& m = drive.fixed.microcode;
    if (!m.pending.empty()) {
        // An image that carries no revision is not one of this drive's: the
        // drive keeps the firmware it has.
        if (takeFirmwareRevision(platform, m.pending, drive.description.identify))
            m.active = std::move(m.pending);
        m.pending.clear();
        m.piecesTaken = 0;
    }
    ++m.resets;
    if (abortsReset(drive.description))
        abortCommand(x);
    else
        x.out = resetSignature();
    drive.fixed.erase.prepared = false;
    resetVendorUnlock(drive);
}

} // namespace simulated
