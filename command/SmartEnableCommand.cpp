// SMART ENABLE OPERATIONS (B0h/D8h) over the ATA pass-through, without data,
// in a frame of the command's own.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"
#include "command/HeapFrame.h"

namespace {

using namespace frames;

// Features D8h, the SMART signature 4Fh/C2h in LBA mid/high, command B0h.
constexpr uint8_t kSmartEnableTaskFile[kTaskFileBytes] = {0xD8, 0x00, 0x00, 0x4F,
                                                          0xC2, 0x00, 0xB0, 0x00};
constexpr ULONG kTimeoutSeconds = 10;

constexpr fixed::ErrorLine kLine{"SmartEnable ERROR ioctl fail ", errorlines::kDecimal};

} // namespace

bool DriveCommands::SmartEnableAta(HANDLE drive) {
    HeapFrame frame(kAtaHeaderBytes);
    if (!frame)
        return fixed::fail(log, kLine, ERROR_NOT_ENOUGH_MEMORY);
    // No data: no flags, no transfer and no data offset, like the other
    // commands without data.
    fixed::putAtaHeader(frame.data(), {kSmartEnableTaskFile, 0, 0, kTimeoutSeconds, 0});
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, frame.data(), kAtaHeaderBytes,
                       kAtaHeaderBytes, log, kLine);
}
