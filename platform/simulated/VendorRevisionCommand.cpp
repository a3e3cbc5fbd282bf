/*
 * Answers a read of the drive's revision text with one zero-padded sector. The command is aborted
 * when the description has no such entry or the buffer is under a sector.
 */
#include "platform/simulated/FixedPurposeCommands.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr char kRevisionKey[] = "zentria_revision";
constexpr size_t kRevisionBytes = 8;

} // namespace

void vendorRevisionRead(DriveState& drive, AtaExchange& x) {
    auto it = drive.description.extra.find(kRevisionKey);
    if (it == drive.description.extra.end() || x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    std::fill(x.data.begin(), x.data.end(), 0);
    const std::string& revision = it->second;
    // Longer text is cut to 8 bytes, without a terminator.
    std::copy_n(revision.begin(), std::min(revision.size(), kRevisionBytes), x.data.begin());
    x.transferred = kSectorBytes;
}

} // namespace simulated
