// DOWNLOAD MICROCODE (92h): the maker's drives take a firmware image in
// pieces and activate it at the next DEVICE RESET (DeviceResetCommand.cpp).
//
// Every piece carries its length in blocks in count (low byte) and LBA low
// (next byte), and its place in LBA mid (low byte) and LBA high (next byte),
// in blocks: subcommand 03h names its block offset there, and the vendor
// segment subcommands put the segment index in LBA high, which is the same
// place for segments of 256 blocks. The drive reassembles the image from
// those places; the subcommand also says where a segment may stand:
//   03h  anywhere (offsets; also the middle segments of a plain image)
//   F0h  a middle segment (special images)      not at the start
//   F1h  the first or only segment               at the start
//   F2h  the last segment (special images)       not at the start
//   F3h  the last segment, or the only one of a special image
// No closing segment is needed: an only segment is sent as F1h.
//
// Refused with ABRT, as a drive refuses what it cannot take: a drive of
// another maker; the vendor subcommands on a Sorvik-platform drive (they are
// the Zentria platform's); a Sorvik-platform drive whose vendor functions
// are not unlocked (its firmware download needs the diagnostic unlock); a
// transfer whose length is not the block count; a piece in a place its
// subcommand does not allow, or beyond the end of what the drive holds (a
// hole); an image that would pass kMaxImageBytes; a Zentria-platform image
// whose header checksum is wrong, at its closing segment (ZentriaImageEnd.h).
#include "platform/simulated/FixedPurposeCommands.h"
#include "platform/simulated/MakerPlatform.h"
#include "platform/simulated/SctState.h"
#include "platform/simulated/ZentriaImageEnd.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr size_t kMaxImageBytes = 16u * 1024 * 1024;

enum class Where { Anywhere, Start, NotStart };

struct SubcommandRule {
    uint8_t features;
    const char* name;
    Where where;
    bool vendor; // the Zentria platform's own
};
constexpr SubcommandRule kSubcommands[] = {
    {0x03, "download with offsets", Where::Anywhere, false},
    {0xF0, "middle segment", Where::NotStart, true},
    {0xF1, "first or only segment", Where::Start, true},
    {0xF2, "last segment", Where::NotStart, true},
    {0xF3, "last or only segment", Where::Anywhere, true},
};

const SubcommandRule* ruleOf(uint8_t features) {
    for (const SubcommandRule& r : kSubcommands)
        if (r.features == features)
            return &r;
    return nullptr;
}

bool platformTakes(DriveState& drive, const SubcommandRule& rule) {
    switch (makerPlatform(drive.description)) {
    case MakerPlatform::Zentria:
        return true;
    case MakerPlatform::Sorvik:
        return !rule.vendor && vendorUnlocked(drive);
    case MakerPlatform::None:
        break;
    }
    return false;
}

bool placeAllowed(Where where, size_t position) {
    switch (where) {
    case Where::Start:
        return position == 0;
    case Where::NotStart:
        return position != 0;
    case Where::Anywhere:
        break;
    }
    return true;
}

} // namespace

void downloadMicrocode(DriveState& drive, AtaExchange& x) {
    const SubcommandRule* rule = ruleOf(x.in.features);
    if (!rule || !platformTakes(drive, *rule)) {
        abortCommand(x);
        return;
    }
    const size_t blocks = size_t(x.in.count) | size_t(x.in.lbaLow) << 8;
    const size_t position = (size_t(x.in.lbaMid) | size_t(x.in.lbaHigh) << 8) * kSectorBytes;
    const size_t bytes = blocks * kSectorBytes;
    MicrocodeState& m = drive.fixed.microcode;
    if (bytes == 0 || x.data.size() != bytes || !placeAllowed(rule->where, position) ||
        position + bytes > kMaxImageBytes) {
        abortCommand(x);
        return;
    }
    if (position == 0) {
        m.pending.clear();
        m.piecesTaken = 0;
    } else if (position > m.pending.size()) {
        abortCommand(x);
        return;
    }
    if (m.pending.size() < position + bytes)
        m.pending.resize(position + bytes);
    std::copy(x.data.begin(), x.data.end(), m.pending.begin() + position);
    ++m.piecesTaken;
    // A Zentria-platform drive checks and takes its image at the closing segment.
    if (makerPlatform(drive.description) == MakerPlatform::Zentria &&
        !endZentriaSegment(drive, x.in.features, blocks)) {
        abortCommand(x);
        return;
    }
    x.transferred = bytes;
}

} // namespace simulated
