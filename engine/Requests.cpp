// The request API of the GUI thread: refuse while not started or busy,
// otherwise store the arguments, mark busy and wake the step's event.
#include "engine/QCDevice.h"

#include <utility>

namespace {

constexpr char kPrimaryDriveTitle[] = "Primary Drive";
constexpr char kEraseBootDriveText[] = "Secure erase is not supported on boot drive!";

} // namespace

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

bool QCDevice::QueueDriveRequest(int driveIndex, int workerEvent, bool refuseBootDrive,
                                 const std::function<void()>& beforeWake) {
    {
        // The drive itself, not only its index: a scan may move drives to
        // other indexes before the step runs. The boot-drive test and the
        // capture see one table: a scan cannot publish between them.
        std::lock_guard<std::mutex> lock(tableMutex_);
        const bool valid = IsValidIndex(driveIndex);
        if (refuseBootDrive && valid && driveTable[driveIndex].isBootDrive)
            return false;
        requestedDrive_ = valid ? DriveIdentity::Of(driveTable[driveIndex]) : DriveIdentity{};
    }
    if (requestCapturedHook_)
        requestCapturedHook_();
    if (beforeWake)
        beforeWake();
    currentDrive = driveIndex;
    busy = true;
    SetEvent(events[workerEvent]);
    return true;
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
    // The erase's arguments are stored only for a request that is taken.
    const bool queued = QueueDriveRequest(driveIndex, EventSecureErase, true, [&] {
        eraseVariant = variant;
        eraseControlWord = static_cast<uint16_t>((enhanced ? 2 : 0) + (master ? 1 : 0));
    });
    if (!queued) {
        RefuseBootDriveErase();
        return 1;
    }
    return 0;
}

void QCDevice::RefuseBootDriveErase() {
    emit infoMessage(kPrimaryDriveTitle, kEraseBootDriveText);
    SendStatus(StatusEraseFailed);
}

void QCDevice::SetRequestCapturedHook(std::function<void()> hook) {
    requestCapturedHook_ = std::move(hook);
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

bool QCDevice::CheckRequestedDrive(const char* stepName, DriveRecord* record) {
    {
        const int index = currentDrive;
        std::lock_guard<std::mutex> lock(tableMutex_);
        if (IsValidIndex(index) && DriveIdentity::Of(driveTable[index]) == requestedDrive_) {
            *record = driveTable[index];
            // SMART copies are handed out only by GetSmartData, which keeps them alive.
            record->smartData = nullptr;
            return true;
        }
    }
    log.Write(QString("%1 Failed: drive changed since the request\r\n").arg(stepName));
    return false;
}

bool QCDevice::RefusedAsBootDrive(const DriveRecord& record, const char* stepName) {
    if (!record.isBootDrive)
        return false;
    log.Write(QString("%1 Failed: boot drive\r\n").arg(stepName));
    return true;
}
