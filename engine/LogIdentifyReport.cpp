// LogIdentifyReport: the scan's copy of a drive's IDENTIFY report in the
// device log. The engine's own report builder writes each line as it builds
// it; with logging off nothing is built at all.
#include "engine/QCDevice.h"

void QCDevice::LogIdentifyReport(const uint16_t* words) {
    if (log.enabled != 1 || words == nullptr)
        return;
    identityData.log = &log;
    identityData.BuildIdentifyReport(words);
}
