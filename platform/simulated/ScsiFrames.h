// The SCSI pass-through frame: SCSI_PASS_THROUGH with its data and sense
// inline in the caller's buffers.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/simulated/DriveCore.h"

namespace simulated {

// IOCTL_SCSI_PASS_THROUGH.
bool handleScsiPassThrough(DriveCore& core, platform::IoRequest& request, DWORD& error);

} // namespace simulated
