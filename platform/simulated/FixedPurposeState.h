// What a simulated drive keeps for the fixed-purpose commands: the firmware
// image it is assembling from DOWNLOAD MICROCODE pieces, the image a WRITE
// BUFFER brought, its BIOS identity and image, and the security-erase
// commands it was sent.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <cstdint>
#include <vector>

namespace simulated {

struct DriveState;

struct MicrocodeState {
    // The image as assembled so far, from its byte 0. A piece at offset 0
    // starts a new image; every other piece must touch what is there.
    std::vector<uint8_t> pending;
    uint32_t piecesTaken = 0; // accepted DOWNLOAD MICROCODE commands since it began
    // The image the drive took at its last reset, and how many resets it had.
    std::vector<uint8_t> active;
    uint32_t resets = 0;
};

struct BiosState {
    bool factsRead = false;
    bool present = false;       // the drive carries a BIOS (bios_version or bios_id.bin)
    Sector identity{};          // the sector of the BIOS identity read
    std::vector<uint8_t> image; // the last BIOS download
};

// SECURITY ERASE PREPARE and UNIT as the drive received them; what they do
// to the drive's security state comes with that state.
struct EraseRecord {
    uint32_t prepares = 0;
    uint32_t units = 0;
    bool prepared = false; // a PREPARE since the last UNIT or reset
    Sector lastUnitSector{};
};

struct FixedPurposeState {
    MicrocodeState microcode;
    std::vector<uint8_t> writeBufferImage; // WRITE BUFFER mode 07h
    BiosState bios;
    EraseRecord erase;
};

} // namespace simulated
