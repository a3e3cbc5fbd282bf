// SAT ATA PASS-THROUGH(16): an ATA task file wrapped in a SCSI command
// block. The registers a translator returns are read by SatSense.h.
#pragma once

#include "platform/SatWire.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace linuxdrives::sat {

// The command block's layout is SatWire.h's.
using namespace satwire;
constexpr size_t kCdbBytes = kPassThrough16Bytes;

enum class Direction { None, In, Out };

// The task file as the Windows frames carry it: features, count, LBA low,
// mid, high, device, command, reserved (current), and the high-order bytes
// of a 48-bit command in the same positions (previous).
struct TaskFile {
    uint8_t current[8] = {};
    uint8_t previous[8] = {};
    bool extend = false; // a 48-bit command: previous is sent too
    bool dma = false;    // the DMA protocol instead of PIO
};

// The command block for a task file and the data direction of its frame.
// CK_COND is set on commands without data only: there the output registers
// are the answer. On a data command it makes libata end PIO data-in with
// CHECK CONDITION through AHCI (the registers of the data phase, DRQ set),
// and the kernel gives the registers in the sense of a command that failed
// anyway.
std::array<uint8_t, kCdbBytes> ataPassThrough16(const TaskFile& task, Direction direction);

} // namespace linuxdrives::sat
