// The pass-through frames the commands build: a published header with its
// data sector inline right behind it, as the 32-bit layout has them.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>

namespace frames {

constexpr uint32_t kSectorBytes = 512;

// ATA_PASS_THROUGH_EX with one inline sector.
constexpr uint32_t kAtaHeaderBytes = sizeof(ATA_PASS_THROUGH_EX);   // 40
constexpr uint32_t kAtaFrameBytes = kAtaHeaderBytes + kSectorBytes; // 552
constexpr size_t kAtaErrorRegister =
    offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile) + TaskError; // returned Error

// SCSI_PASS_THROUGH with one inline sector.
constexpr uint32_t kScsiHeaderBytes = sizeof(SCSI_PASS_THROUGH);      // 44
constexpr uint32_t kScsiFrameBytes = kScsiHeaderBytes + kSectorBytes; // 556
constexpr size_t kScsiStatusOffset = offsetof(SCSI_PASS_THROUGH, ScsiStatus);

// The generic task-file argument: 8 task-file bytes, then the 8 bytes a
// data-out command places at the start of its sector.
constexpr size_t kTaskFileBytes = 8;
constexpr size_t kPayloadOffset = 8;
constexpr size_t kPayloadBytes = 8;

// SMART WRITE LOG, log E0h (SCT command/status), one sector: how every SCT
// key sector the commands write goes out.
constexpr uint8_t kSctKeySectorWriteTaskFile[kTaskFileBytes] = {0xD6, 0x01, 0xE0, 0x4F,
                                                                0xC2, 0x00, 0xB0, 0x00};

// Length of a SAT ATA PASS-THROUGH(16) command block.
constexpr UCHAR kSatCdbBytes = 16;
// The generic SCSI command always waits this long, whatever its caller asks.
constexpr ULONG kScsiTimeoutSeconds = 100;

static_assert(kAtaFrameBytes == 552, "ATA frame is 552 bytes");
static_assert(kScsiFrameBytes == 556, "SCSI frame is 556 bytes");
static_assert(kAtaErrorRegister == 32, "Error register at byte 32");
static_assert(kScsiStatusOffset == 2, "ScsiStatus at byte 2");

} // namespace frames
