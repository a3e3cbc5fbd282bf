// Which drive a request that changes a drive was made for, and the checks
// that keep it to that drive: the request compares the identity the dialog
// took at the click with the drive at the index, and the step compares the
// identity the request captured with the drive at the index when it runs.
// A scan may move drives to other indexes at any time between them.
#include "engine/QCDevice.h"

namespace {

// A drive as the device log names it: its path and serial number.
QString DriveName(const DriveIdentity& drive) {
    return drive.path + QLatin1Char(' ') + drive.serial.trimmed();
}

} // namespace

DriveIdentity QCDevice::IdentityAt(int driveIndex) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    return IsValidIndex(driveIndex) ? DriveIdentity::Of(driveTable[driveIndex]) : DriveIdentity{};
}

void QCDevice::LogDriveChanged(const char* name, const DriveIdentity& selected,
                               const std::optional<DriveIdentity>& now, int driveIndex) {
    if (selected == DriveIdentity{} && !now) {
        log.Write(QString("%1 Failed: no drive listed at index %2\r\n").arg(name).arg(driveIndex));
        return;
    }
    log.Write(
        QString("%1 Failed: drive changed (selected %2, now %3)\r\n")
            .arg(name, DriveName(selected), now ? DriveName(*now) : QStringLiteral("no drive")));
}

bool QCDevice::CopyIfListed(int driveIndex, const DriveIdentity& drive, DriveRecord* record,
                            std::optional<DriveIdentity>* now) {
    if (!IsValidIndex(driveIndex)) {
        now->reset();
        return false;
    }
    *now = DriveIdentity::Of(driveTable[driveIndex]);
    if (**now != drive)
        return false;
    *record = driveTable[driveIndex];
    // SMART copies are handed out only by GetSmartData, which keeps them alive.
    record->smartData = nullptr;
    return true;
}

bool QCDevice::TakeRequestedDrive(int driveIndex, const DriveIdentity& drive,
                                  const char* requestName, DriveRecord* record) {
    std::optional<DriveIdentity> now;
    bool taken = false;
    {
        // The comparison, the copy the gates read and the capture see one
        // table: a scan cannot publish between them.
        std::lock_guard<std::mutex> lock(tableMutex_);
        taken = CopyIfListed(driveIndex, drive, record, &now);
        if (taken)
            requestedDrive_ = drive;
    }
    if (!taken) {
        LogDriveChanged(requestName, drive, now, driveIndex);
        return false;
    }
    if (requestCapturedHook_)
        requestCapturedHook_();
    return true;
}

bool QCDevice::RequestedDriveIsCurrent() {
    const int index = currentDrive;
    std::lock_guard<std::mutex> lock(tableMutex_);
    return IsValidIndex(index) && DriveIdentity::Of(driveTable[index]) == requestedDrive_;
}

bool QCDevice::CheckRequestedDrive(const char* stepName, DriveRecord* record) {
    const int index = currentDrive;
    DriveIdentity requested;
    std::optional<DriveIdentity> now;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        requested = requestedDrive_;
        if (CopyIfListed(index, requested, record, &now))
            return true;
    }
    LogDriveChanged(stepName, requested, now, index);
    return false;
}

bool QCDevice::RefusedAsBootDrive(const DriveRecord& record, const char* stepName) {
    if (!record.isBootDrive)
        return false;
    log.Write(QString("%1 Failed: boot drive\r\n").arg(stepName));
    return true;
}
