// The download requests and the HTTP slots. Downloads are not in this build:
// a request that passes the engine's checks is refused with its failure
// status, and the slots have no client to answer.
#include "engine/QCDevice.h"

int QCDevice::DownloadFirmware(QString configId, int driveIndex) {
    if (RefusesDriveRequest())
        return -1;
    SendStatus(StatusFirmwareFailed);
    return 1;
}

int QCDevice::UpdateZentriaFirmware(int driveIndex) {
    if (RefusesDriveRequest())
        return -1;
    SendStatus(StatusFirmwareFailed);
    return 1;
}

int QCDevice::UpdateBios(int driveIndex) {
    if (RefusesDriveRequest())
        return -1;
    SendStatus(StatusBiosFailed);
    return 1;
}

void QCDevice::httpdone() {}

void QCDevice::httpReadyReadAll() {}
