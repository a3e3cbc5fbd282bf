// The drive table and its readers. The GUI thread copies records while a
// scan on the worker may replace them, so every access takes tableMutex_;
// a scan builds its table aside and publishes it in one step.
#include "engine/QCDevice.h"

#include <algorithm>
#include <cstring>

int smartControllerGeneration = 0;

namespace {

// Every field but smartData; the destination keeps its own pointer.
void CopyExceptSmartData(const DriveRecord& from, DriveRecord& to) {
    const uint8_t* keep = to.smartData;
    to = from;
    to.smartData = keep;
}

} // namespace

bool QCDevice::IsValidIndex(int driveIndex) const {
    return driveIndex >= 0 && driveIndex < driveCount;
}

int QCDevice::GetDriveInfo(DriveRecord* out, int driveIndex) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (!IsValidIndex(driveIndex) || !out)
        return -1;
    CopyExceptSmartData(driveTable[driveIndex], *out);
    return 0;
}

int QCDevice::GetDrives(DriveRecord* out, int* count) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (driveCount == 0 || !count)
        return -1;
    // No array is the dialog's first call, asking only for the number.
    if (*count < driveCount || !out) {
        *count = driveCount;
        return 1;
    }
    for (int i = 0; i < driveCount; ++i)
        CopyExceptSmartData(driveTable[i], out[i]);
    *count = driveCount;
    return 0;
}

const uint8_t* QCDevice::GetSmartData(int driveIndex) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (!IsValidIndex(driveIndex))
        return nullptr;
    const DriveRecord& record = driveTable[driveIndex];
    smartControllerGeneration = record.controllerGeneration;
    if (record.smartData)
        smartStore_.MarkHandedOut(record.smartData);
    return record.smartData;
}

int QCDevice::GetIdentifyData(int driveIndex, uint8_t* out512) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (!IsValidIndex(driveIndex) || !out512)
        return -1;
    std::memcpy(out512, driveTable[driveIndex].identify, sizeof driveTable[driveIndex].identify);
    return 0;
}

void QCDevice::PublishDriveTable(const DriveRecord* records, int count) {
    count = records ? std::clamp(count, 0, kDriveTableSize) : 0;
    std::lock_guard<std::mutex> lock(tableMutex_);
    // The old records' SMART copies are no longer reachable through the table
    // (those handed out stay alive in the store).
    for (DriveRecord& record : driveTable) {
        smartStore_.Release(record.smartData);
        record.smartData = nullptr;
    }
    for (int i = 0; i < count; ++i) {
        driveTable[i] = records[i];
        driveTable[i].smartData = nullptr;
    }
    driveCount = count;
}

bool QCDevice::StoreSmartData(int driveIndex, const uint8_t* data512) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (!IsValidIndex(driveIndex) || !data512)
        return false;
    DriveRecord& record = driveTable[driveIndex];
    const uint8_t* old = record.smartData;
    record.smartData = smartStore_.Add(data512);
    smartStore_.Release(old);
    return true;
}

bool QCDevice::CopyRecord(int driveIndex, DriveRecord* out) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    if (!IsValidIndex(driveIndex) || !out)
        return false;
    *out = driveTable[driveIndex];
    // A step works on the record's facts; SMART copies are handed out only by
    // GetSmartData, which keeps them alive.
    out->smartData = nullptr;
    return true;
}
