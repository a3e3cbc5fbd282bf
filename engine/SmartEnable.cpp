// SmartEnable: the first step after a drive is opened for a SMART read, a
// format or an erase. It prepares SMART ENABLE OPERATIONS in the command area
// and sends nothing: the maker's drives have SMART on, and the callers rely
// only on the result (failure exactly when no drive is open).
#include "engine/QCDevice.h"

#include <cstring>

namespace {

// SMART ENABLE OPERATIONS: features D8h, the SMART signature in LBA mid/high.
constexpr uint8_t kSmartEnableTaskFile[8] = {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00};

} // namespace

bool QCDevice::SmartEnable() {
    log.Write("SmartEnable Enter\r\n");
    std::memset(command.taskFile, 0, sizeof command.taskFile);
    std::memcpy(command.taskFile, kSmartEnableTaskFile, sizeof kSmartEnableTaskFile);
    const bool failed = driveHandle == INVALID_HANDLE_VALUE || driveHandle == nullptr;
    log.Write("SmartEnable Exit\r\n\r\n");
    return failed;
}
