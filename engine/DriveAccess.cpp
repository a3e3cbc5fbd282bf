// Opening and closing the step's drive, and the engine's plain sleep.
#include "engine/QCDevice.h"

#include "platform/Clock.h"

#include <limits>

int QCDevice::OpenDrive(QString path) {
    CloseDrive();
    SetErrorMode(SEM_FAILCRITICALERRORS);
    driveHandle = CreateFileA(path.toLocal8Bit().constData(), MAXIMUM_ALLOWED,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_NO_BUFFERING, nullptr);
    if (driveHandle != INVALID_HANDLE_VALUE)
        return 0;
    CloseDrive();
    return 1;
}

void QCDevice::CloseDrive() {
    if (driveHandle != INVALID_HANDLE_VALUE) {
        CancelIo(driveHandle);
        CloseHandle(driveHandle);
    }
    driveHandle = INVALID_HANDLE_VALUE;
}

void QCDevice::WaitMs(unsigned long ms) {
    // Through the platform clock, so that tests run long waits in no time.
    const unsigned long limit = std::numeric_limits<uint32_t>::max();
    platform::clock().sleepMs(static_cast<uint32_t>(ms < limit ? ms : limit));
}
