// The steps of the firmware and BIOS updates. The update flows are not in
// this build: each step fails with its status, so busy never stays set.
#include "engine/QCDevice.h"

void QCDevice::UpdateFirmwareFromDownload() {
    CheckRequestedDrive("UpdateFirmwareFromDownload");
    SendStatus(StatusFirmwareFailed);
    busy = false;
}

void QCDevice::UpdateFirmwareFromPackage() {
    CheckRequestedDrive("UpdateFirmwareFromPackage");
    SendStatus(StatusFirmwareFailed);
    busy = false;
}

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

void QCDevice::UpdateBiosFromDownload() {
    CheckRequestedDrive("UpdateBiosFromDownload");
    biosDownloadPending = false;
    SendStatus(StatusBiosFailed);
    busy = false;
}

void QCDevice::UpdateBiosFromPackage() {
    CheckRequestedDrive("UpdateBiosFromPackage");
    biosDownloadPending = false;
    SendStatus(StatusBiosFailed);
    busy = false;
}
