// The step of EventSecureErase. The erase exchange is not in this build:
// the step fails rather than report an erase it did not do.
#include "engine/QCDevice.h"

void QCDevice::SecureErase(bool variant) {
    if (CheckRequestedDrive("SecureErase"))
        SendStatus(StatusErasing);
    SendStatus(StatusEraseFailed);
    busy = false;
}
