// The firmware update of a Zentria-platform drive from the downloaded image.
#include "engine/QCDevice.h"
#include "engine/UpdateZentria.h"

using namespace zentria;

void QCDevice::UpdateZentriaFromDownload() {
    // Nothing goes to a drive that is not the one the request was made for.
    DriveRecord record;
    if (!CheckRequestedDrive(kDownloadStep.name, &record)) {
        SendStatus(StatusFirmwareFailed);
        busy = false;
        return;
    }
    if (record.isBootDrive) {
        emit infoMessage(kMessageTitle, kBootDriveText);
        SendStatus(StatusFirmwareFailed);
        busy = false;
        return;
    }
    const uint32_t imageSize = static_cast<uint32_t>(downloadSize.load());
    const ImageFault size = CheckSize(imageSize);
    if (size != ImageFault::Fits) {
        // Refused before waiting for bytes the working copy could not take.
        RefuseImage(*this, kDownloadStep, size);
        busy = false;
        return;
    }
    {
        Buffers buffers(record.transport);
        int failedChecks = 0;
        if (!buffers) {
            SendStatus(StatusFirmwareFailed);
        } else if (!WaitForDownloadedImage(imageSize, &failedChecks) ||
                   !downloadedImage.Copy(0, imageSize, buffers.working.data())) {
            log.Write("Zentria Microcode data not available\r\n");
            SendStatus(StatusMicrocodeReadError);
            SendStatus(StatusFirmwareFailed);
        } else {
            log.Write(
                QString("Zentria Microcode Download complete from http %1\r\n").arg(failedChecks));
            SendImage(*this, kDownloadStep, record, buffers, imageSize);
        }
    } // every buffer is freed here
    busy = false;
}
