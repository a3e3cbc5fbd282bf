// FillDriveRecord: one listed drive's record from what the scan found. The
// texts come from the IDENTIFY data and the disk size; the facts from the
// scan's own steps.
#include "engine/DriveRecordFields.h"
#include "engine/QCDevice.h"

#include <cstring>

void QCDevice::FillDriveRecord(DriveRecord& record, uint32_t unformattedFlag, uint64_t diskSize,
                               const uint8_t* identify512, const char (&configId)[8],
                               uint32_t vendorWordA, uint32_t vendorWordB,
                               const char (&dieSizeText)[40], int platform, int transport,
                               bool isBootDrive, int generation, bool hasBios,
                               const QString& biosVersion) {
    drivefields::FillIdentityFields(record, identify512, diskSize);
    record.controllerGeneration = generation;
    record.biosVersion = biosVersion;
    std::memcpy(record.configId, configId, sizeof record.configId);
    record.vendorWordA = vendorWordA;
    record.vendorWordB = vendorWordB;
    std::memcpy(record.dieSizeText, dieSizeText, sizeof record.dieSizeText);
    // Readers take the text up to its NUL: there must be one.
    record.dieSizeText[sizeof record.dieSizeText - 1] = '\0';
    record.unformattedFlag = unformattedFlag;
    record.isBootDrive = isBootDrive;
    record.hasBios = hasBios;
    record.transport = transport;
    record.platformType = platform;
    record.smartData = nullptr;
}
