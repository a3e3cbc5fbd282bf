// The facts of a drive description that its SCT vendor actions answer with,
// from DriveDescription::extra (every key optional):
//   vendor              "sorvik": the firmware carries the maker's SCT vendor
//                       actions; without it every vendor action is aborted
//   config_id           the config ID of the diagnostic sector (8 characters)
//   vendor_word_a, vendor_word_b   its two vendor words (1-8 hex digits)
//   vendor_signature    32 hex digits in place of the build's signature
//                       (a drive whose vendor data the program must not take)
//   unlock_key, unlock_iv   32 hex digits in place of the build's unlock key
//                       and IV (a drive that expects another answer)
//   flash_id            the flash identification text (at most 80 characters)
//   sct_busy_polls      status reads that report busy after each action
//   sct_status_version  the SCT status format version (default 3)
//   format_life_seconds, sector_alignment   the format data's life and
//                       alignment (sector count and size follow the drive)
//   format.bin          a whole format-data sector (a folder's vendor sector)
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <array>
#include <cstdint>
#include <string>

namespace simulated {

struct SctFacts {
    bool vendorActions = false;
    std::string configId;
    uint32_t vendorWordA = 0;
    uint32_t vendorWordB = 0;
    std::array<uint8_t, 16> signature{};
    std::array<uint8_t, 16> unlockKey{};
    std::array<uint8_t, 16> unlockIv{};
    std::string flashId;
    int busyPolls = 0;
    uint8_t statusVersion = 3;
    Sector formatData{};
};

// Reads the facts; false with a message naming the key when one is bad.
bool readSctFacts(const DriveDescription& d, SctFacts& facts, std::string& error);
// The same, with the bad key and the reason apart (the folder loader names
// the file the key came from).
bool readSctFacts(const DriveDescription& d, SctFacts& facts, std::string& key,
                  std::string& reason);

} // namespace simulated
