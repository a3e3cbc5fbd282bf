#include "platform/simulated/DemoSmart.h"

#include "platform/simulated/SmartSector.h"

#include <algorithm>

namespace simulated {

namespace {

// Attribute flags as drives set them: pre-fail/advisory, online collection,
// performance, error rate, event count, self-preserving.
constexpr uint16_t kPrefail = 0x0033;
constexpr uint16_t kAdvisory = 0x0032;
constexpr uint16_t kRate = 0x000B;
constexpr uint16_t kCount = 0x0012;

constexpr uint64_t kGigabyte = 1000000000ull;

// Current, high and low temperature in three 16-bit raw words.
uint64_t temperatures(uint64_t current, uint64_t high, uint64_t low) {
    return current | high << 16 | low << 32;
}

// The Sorvik firmware: every id of its report, in the firmware's order.
std::vector<SmartAttribute> sorvikAttributes(uint32_t h, uint64_t capacityBytes) {
    const uint64_t gigabytes = capacityBytes / kGigabyte;
    const uint8_t lifeLeft = static_cast<uint8_t>(100 - std::min<uint32_t>(h / 1000, 90));
    return {
        {0x01, kRate, 100, 100, 0},                       // raw read error rate
        {0x05, kPrefail, 100, 100, 0},                    // retired blocks
        {0x09, kCount, 100, 100, h},                      // power-on hours
        {0x0C, kCount, 100, 100, h / 9 + 12},             // power cycles
        {0x0D, 0x000E, 100, 100, 0},                      // soft read error rate
        {0x64, kAdvisory, 100, 100, uint64_t(h) * 3},     // GB erased
        {0xAA, kPrefail, 100, 100, gigabytes / 2},        // remaining spares
        {0xAB, kAdvisory, 100, 100, 0},                   // program fails
        {0xAC, kAdvisory, 100, 100, 0},                   // erase fails
        {0xAE, kAdvisory, 100, 100, h / 120 + 2},         // unexpected power loss
        {0xB1, kAdvisory, 100, 100, 9},                   // wear range delta
        {0xB5, kAdvisory, 100, 100, 0},                   // program fails
        {0xB6, kAdvisory, 100, 100, 0},                   // erase fails
        {0xB8, kPrefail, 100, 100, 0},                    // end-to-end errors
        {0xBB, kAdvisory, 100, 100, 0},                   // reported uncorrectable
        {0xC2, 0x0022, 64, 48, temperatures(36, 52, 19)}, // temperature
        {0xC3, 0x001A, 100, 100, 0},                      // on-the-fly ECC
        {0xC4, kAdvisory, 100, 100, 0},                   // reallocation events
        {0xC6, 0x0030, 100, 100, 0},                      // uncorrectable sectors
        {0xC7, 0x003E, 100, 100, 0},                      // SATA R-errors
        {0xC9, 0x001C, 100, 100, 0},                      // soft read error rate
        {0xCC, 0x001C, 100, 100, 0},                      // soft ECC correction
        {0xE6, 0x0013, 100, 100, 0},                      // life curve status
        {0xE7, 0x0013, lifeLeft, lifeLeft, 0},            // life left (%)
        {0xE8, kPrefail, 100, 100, gigabytes / 15},       // reserved space (GB)
        {0xE9, kAdvisory, 100, 100, uint64_t(h) * 40},    // internal
        {0xEA, kAdvisory, 100, 100, uint64_t(h) * 36},    // internal
        {0xEB, kPrefail, 100, 100, 0},                    // power fail backup
        {0xF1, kAdvisory, 100, 100, uint64_t(h) * 21},    // host writes (GB)
        {0xF2, kAdvisory, 100, 100, uint64_t(h) * 34},    // host reads (GB)
    };
}

// The Hx firmware reports 16-bit counters in the first two raw bytes.
std::vector<SmartAttribute> hxAttributes(uint32_t h) {
    const uint64_t averageErase = std::min<uint64_t>(h / 60 + 1, 3000);
    return {
        {0x01, kRate, 100, 100, 0},                                   // raw read error rate
        {0x03, 0x0007, 100, 100, 0},                                  // spin-up time
        {0x04, kCount, 100, 100, h / 9 + 12},                         // start/stop count
        {0x05, kPrefail, 100, 100, 0},                                // reallocated sectors
        {0x09, kCount, 100, 100, h},                                  // power-on hours
        {0x0C, kCount, 100, 100, h / 9 + 12},                         // power cycles
        {0xB8, kPrefail, 100, 100, 14},                               // initial bad blocks
        {0xC3, kAdvisory, 100, 100, 0},                               // program failure blocks
        {0xC4, kAdvisory, 100, 100, 0},                               // erase failure blocks
        {0xC5, kAdvisory, 100, 100, 0},                               // read failure blocks
        {0xC6, kAdvisory, 100, 100, (uint64_t(h) * 37) & 0xFFFF},     // read sectors
        {0xC7, kAdvisory, 100, 100, (uint64_t(h) * 23) & 0xFFFF},     // write sectors
        {0xC8, kAdvisory, 100, 100, (uint64_t(h) * 11) & 0xFFFF},     // read commands
        {0xC9, kAdvisory, 100, 100, (uint64_t(h) * 7) & 0xFFFF},      // write commands
        {0xCA, kAdvisory, 100, 100, 0},                               // error bits
        {0xCB, kAdvisory, 100, 100, 0},                               // corrected read sectors
        {0xCC, kAdvisory, 100, 100, 0},                               // bad block full flag
        {0xCD, kAdvisory, 100, 100, 3000},                            // maximum PE count
        {0xCE, kAdvisory, 100, 100, averageErase / 2},                // minimum erase count
        {0xCF, kAdvisory, 100, 100, averageErase * 2},                // maximum erase count
        {0xD0, kAdvisory, 100, 100, averageErase},                    // average erase count
        {0xD1, kAdvisory, 100, 100, 100 - averageErase * 100 / 3000}, // remaining life
        {0xD3, kAdvisory, 100, 100, 0},                               // SATA CRC errors
        {0xD4, kAdvisory, 100, 100, 0},                               // SATA handshake errors
        {0xE8, kAdvisory, 100, 100, (uint64_t(h) * 23) & 0xFFFF},     // write sectors
        {0xE9, kAdvisory, 100, 100, 100 - averageErase * 100 / 3000}, // remaining life
    };
}

// Another maker's drive: a common attribute set.
std::vector<SmartAttribute> foreignAttributes(uint32_t h) {
    return {
        {0x01, kRate, 100, 100, 0},                 // read error rate
        {0x05, 0x0013, 100, 100, 0},                // reallocated sectors
        {0x09, kCount, 100, 100, h},                // power-on hours
        {0x0C, kCount, 100, 100, h / 9 + 12},       // power cycles
        {0xA8, kCount, 100, 100, 0},                // SATA PHY errors
        {0xAD, kCount, 98, 98, h / 40},             // wear levelling count
        {0xC2, 0x0022, 64, 48, 36},                 // temperature (C)
        {0xC4, 0x0032, 100, 100, 0},                // reallocation events
        {0xE7, 0x0013, 99, 99, 99},                 // life left (%)
        {0xF1, 0x0032, 100, 100, uint64_t(h) * 21}, // host writes (GiB)
    };
}

} // namespace

Sector demoSmartSector(const DemoSmartFacts& f) {
    if (f.platform == "sorvik")
        return buildSmartSector(sorvikAttributes(f.powerOnHours, f.capacityBytes));
    if (f.platform == "hx")
        return buildSmartSector(hxAttributes(f.powerOnHours));
    return buildSmartSector(foreignAttributes(f.powerOnHours));
}

} // namespace simulated
