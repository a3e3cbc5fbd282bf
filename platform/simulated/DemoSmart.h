// SMART READ DATA sectors of the demo drives: each platform's firmware
// reports its own attribute set (the ids its SMART report names), with
// values that follow the drive's age and size.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <cstdint>
#include <string>

namespace simulated {

struct DemoSmartFacts {
    std::string platform; // "sorvik", "hx" or anything else (another maker)
    uint32_t powerOnHours = 0;
    uint64_t capacityBytes = 0;
};

Sector demoSmartSector(const DemoSmartFacts& facts);

} // namespace simulated
