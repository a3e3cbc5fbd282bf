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
// file, the data bytes that moved in DataTransferLength, and of data-in only
// those bytes behind the header. A drive that ends the command in error
// still completes the request (its Error and Status registers say so); a
// CHECK CONDITION that carries no answer of the drive fails it, with
// ERROR_SEM_TIMEOUT when the command ran for its whole time-out and
// ERROR_IO_DEVICE otherwise, and hands nothing over.
bool ataPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);
// IOCTL_ATA_PASS_THROUGH_DIRECT: the same, with the data behind DataBuffer;
// a failed command leaves that buffer as it was.
bool ataPassThroughDirect(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);
// IOCTL_SCSI_PASS_THROUGH: ScsiStatus, the bytes moved and, with CHECK
// CONDITION, the sense data (as much as SenseInfoLength asks for) come back
// in the frame; the request itself succeeds whatever the SCSI status, but
// for a CHECK CONDITION after the command's whole time-out, which fails it
// with ERROR_SEM_TIMEOUT.
bool scsiPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error);

} // namespace linuxdrives
