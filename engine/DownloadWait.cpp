// The wait rule of the update steps that read downloadedImage.
#include "engine/QCDevice.h"

bool QCDevice::WaitForDownloadedImage(int64_t minBytes, int* failedChecks) {
    int failed = 0;
    bool enough = false;
    for (int check = 0; check < kImageWaitChecks; ++check) {
        if (downloadedImage.Count() >= minBytes) {
            enough = true;
            break;
        }
        ++failed;
        WaitMs(kImageWaitIntervalMs);
    }
    if (failedChecks)
        *failedChecks = failed;
    return enough;
}
