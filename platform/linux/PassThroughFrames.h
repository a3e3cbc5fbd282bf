// The pass-through frames of an open disk, carried out through SG_IO:
// ATA_PASS_THROUGH_EX and ATA_PASS_THROUGH_DIRECT become SAT ATA
// PASS-THROUGH(16), SCSI_PASS_THROUGH goes out with its own command block.
//
// Frames are checked as the port driver checks them, before anything is
// sent: a length that disagrees with the frame is refused with
// ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"

namespace linuxdrives {

// Where a disk's commands go.
struct DiskChannel {
    const SystemCalls* calls = nullptr;
    int fd = -1;
    uint32_t maxTransferBytes = 0; // the largest transfer of one request
};

// IOCTL_ATA_PASS_THROUGH. The returned registers land in the frame's task
// file. A drive that ends the command in error still completes the request
// (its Error and Status registers say so); a CHECK CONDITION that carries no
// ATA registers fails it with ERROR_IO_DEVICE.
bool ataPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);
// IOCTL_ATA_PASS_THROUGH_DIRECT: the same, with the data behind DataBuffer.
bool ataPassThroughDirect(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);
// IOCTL_SCSI_PASS_THROUGH: ScsiStatus, the bytes moved and, with CHECK
// CONDITION, the sense data (as much as SenseInfoLength asks for) come back
// in the frame; the request itself succeeds whatever the SCSI status.
bool scsiPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);

} // namespace linuxdrives
