// The steps of the Zentria-platform firmware update. The update flow is not
// in this build: each step fails with its status, so busy never stays set.
#include "engine/QCDevice.h"

void QCDevice::UpdateZentriaFromDownload() {
    CheckRequestedDrive("UpdateZentriaFromDownload");
    SendStatus(StatusFirmwareFailed);
    busy = false;
}

void QCDevice::UpdateZentriaFromPackage() {
    CheckRequestedDrive("UpdateZentriaFromPackage");
    SendStatus(StatusFirmwareFailed);
    busy = false;
}
