// The step of EventReadSmart. The SMART read itself is not in this build: a
// read that does not happen is a failed read, which reports nothing.
#include "engine/QCDevice.h"

void QCDevice::ReadSmartData() {
    busy = false;
}
