#include "platform/simulated/AtaCommandTable.h"

#include <iterator>

namespace simulated {

namespace {

constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr uint8_t kSmart = 0xB0;
constexpr uint8_t kSmartReadData = 0xD0;
constexpr uint8_t kSmartReadLog = 0xD5;
constexpr uint8_t kSmartWriteLog = 0xD6;

// Durations are what a fast drive takes; a test that needs a slow drive sets
// its own with SimulatedDrive::setCommandDuration. Quick reads take no time
// the host can see, so they do not sleep at all.
const AtaCommandEntry kAtaCommands[] = {
    {kIdentifyDevice, kAnyFeature, "IDENTIFY DEVICE", DataPhase::In, 0, nullptr, identifyDevice},
    {kSmart, kSmartReadData, "SMART READ DATA", DataPhase::In, 0, nullptr, smartReadData},
    {kSmart, kSmartReadLog, "SMART READ LOG", DataPhase::In, 0, nullptr, smartReadLog},
    // B0h/D6h is also the maker's vendor command, whose BIOS identity read
    // moves data from the drive: the handler checks the phase itself.
    {kSmart, kSmartWriteLog, "SMART WRITE LOG", DataPhase::None, 0, nullptr, smartWriteLog},
};

} // namespace

const AtaCommandEntry* findAtaCommand(uint8_t command, uint8_t feature) {
    const AtaCommandEntry* any = nullptr;
    for (const AtaCommandEntry& e : kAtaCommands) {
        if (e.command != command)
            continue;
        if (e.feature == feature)
            return &e;
        if (e.feature == kAnyFeature && !any)
            any = &e;
    }
    return any;
}

} // namespace simulated
