// The request API of the GUI thread: refuse while not started or busy,
// otherwise store the arguments, mark busy and wake the step's event.
#include "engine/QCDevice.h"

int QCDevice::Start() {
    return started.exchange(true) ? -1 : 0;
}

bool QCDevice::IsBusy() {
    return !started || busy;
}

void QCDevice::CheckInternet() {
    internetAvailable = false;
    internetAvailable = commands.IsInternetConnected();
}

bool QCDevice::RefusesDriveRequest() const {
    return !started || busy;
}

void QCDevice::QueueDriveRequest(int driveIndex, int workerEvent) {
    {
        // The drive itself, not only its index: a scan may move drives to
        // other indexes before the step runs.
        std::lock_guard<std::mutex> lock(tableMutex_);
        requestedDrive_ =
            IsValidIndex(driveIndex) ? DriveIdentity::Of(driveTable[driveIndex]) : DriveIdentity{};
    }
    currentDrive = driveIndex;
    busy = true;
    SetEvent(events[workerEvent]);
}

int QCDevice::RequestReadSmart(int driveIndex) {
    if (RefusesDriveRequest())
        return -1;
    QueueDriveRequest(driveIndex, EventReadSmart);
    return 0;
}

int QCDevice::RequestFormat(int driveIndex, int alignment) {
    if (RefusesDriveRequest())
        return -1;
    requestedAlignment = alignment;
    QueueDriveRequest(driveIndex, EventFormat);
    return 0;
}

int QCDevice::RequestSecureErase(bool enhanced, bool master, int driveIndex, bool variant) {
    if (RefusesDriveRequest())
        return -1;
    bool bootDrive = false;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        bootDrive = IsValidIndex(driveIndex) && driveTable[driveIndex].isBootDrive;
    }
    if (bootDrive) {
        emit infoMessage("Primary Drive", "Secure erase is not supported on boot drive!");
        SendStatus(StatusEraseFailed);
        return 1;
    }
    eraseVariant = variant;
    eraseControlWord = static_cast<uint16_t>((enhanced ? 2 : 0) + (master ? 1 : 0));
    QueueDriveRequest(driveIndex, EventSecureErase);
    return 0;
}

int QCDevice::RequestRescan() {
    SetEvent(events[EventScan]);
    return 0;
}

bool QCDevice::RequestedDriveIsCurrent() {
    const int index = currentDrive;
    std::lock_guard<std::mutex> lock(tableMutex_);
    return IsValidIndex(index) && DriveIdentity::Of(driveTable[index]) == requestedDrive_;
}

bool QCDevice::CheckRequestedDrive(const char* stepName) {
    if (RequestedDriveIsCurrent())
        return true;
    log.Write(QString("%1 Failed: drive changed since the request\r\n").arg(stepName));
    return false;
}
