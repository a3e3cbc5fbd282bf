// The step of EventFormat. The vendor format exchange is not in this build:
// the step fails rather than report a format it did not do.
#include "engine/QCDevice.h"

void QCDevice::FormatDrive() {
    if (CheckRequestedDrive("FormatDrive"))
        SendStatus(StatusFormatStarted);
    SendStatus(StatusFormatFailed);
    busy = false;
}
