// SMART READ DATA sectors for simulated drives.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <vector>

namespace simulated {

struct SmartAttribute {
    uint8_t id;
    uint16_t flags;
    uint8_t current;
    uint8_t worst;
    uint64_t raw; // 48 bits
};

// A sector with the attribute table, the off-line and self-test fields of a
// drive that supports them, and the checksum in byte 511.
Sector buildSmartSector(const std::vector<SmartAttribute>& attributes);

} // namespace simulated
