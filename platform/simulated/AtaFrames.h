// The ATA pass-through frames: ATA_PASS_THROUGH_EX with its data inline, and
// ATA_PASS_THROUGH_DIRECT with its data behind a pointer.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/simulated/DriveCore.h"

#include <vector>

namespace simulated {

// IOCTL_ATA_PASS_THROUGH.
bool handleAtaPassThrough(DriveCore& core, platform::IoRequest& request, DWORD& error);
// IOCTL_ATA_PASS_THROUGH_DIRECT; directData receives the data buffer as sent
// (data-out) or as filled (data-in), for the request record.
bool handleAtaPassThroughDirect(DriveCore& core, platform::IoRequest& request, DWORD& error,
                                std::vector<uint8_t>& directData);

} // namespace simulated
