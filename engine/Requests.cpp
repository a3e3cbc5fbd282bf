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

void QCDevice::QueueDriveRequest(int driveIndex, int workerEvent) {
    {
        // The drive itself, not only its index: a scan may move drives to
        // other indexes before the step runs.
        std::lock_guard<std::mutex> lock(tableMutex_);
        requestedDrive_ =
            IsValidIndex(driveIndex) ? DriveIdentity::Of(driveTable[driveIndex]) : DriveIdentity{};
    }
    if (requestCapturedHook_)
        requestCapturedHook_();
    WakeStep(driveIndex, workerEvent);
}

void QCDevice::WakeStep(int driveIndex, int workerEvent) {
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
    return RequestFormat(driveIndex, alignment, IdentityAt(driveIndex));
}

int QCDevice::RequestFormat(int driveIndex, int alignment, const DriveIdentity& drive) {
    if (RefusesDriveRequest())
        return -1;
    DriveRecord record;
    if (!TakeRequestedDrive(driveIndex, drive, "RequestFormat", &record)) {
        SendStatus(StatusFormatFailed);
        return 1;
    }
    requestedAlignment = alignment;
    WakeStep(driveIndex, EventFormat);
    return 0;
}

int QCDevice::RequestSecureErase(bool enhanced, bool master, int driveIndex, bool variant) {
    return RequestSecureErase(enhanced, master, driveIndex, variant, IdentityAt(driveIndex));
}

int QCDevice::RequestSecureErase(bool enhanced, bool master, int driveIndex, bool variant,
                                 const DriveIdentity& drive) {
    if (RefusesDriveRequest())
        return -1;
    DriveRecord record;
    if (!TakeRequestedDrive(driveIndex, drive, "RequestSecureErase", &record)) {
        SendStatus(StatusEraseFailed);
        return 1;
    }
    // The boot-drive test reads the record that was taken, so a scan cannot
    // bring the boot drive in between; the arguments are stored only for a
    // request that is taken.
    if (record.isBootDrive) {
        RefuseBootDriveErase();
        return 1;
    }
    eraseVariant = variant;
    eraseControlWord = static_cast<uint16_t>((enhanced ? 2 : 0) + (master ? 1 : 0));
    WakeStep(driveIndex, EventSecureErase);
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
