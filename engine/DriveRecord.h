// One listed drive, as a scan found it. The engine keeps them in its drive
// table; the dialog keeps copies (everything but smartData is copied).
#pragma once

#include <QString>

#include <cstdint>

enum DrivePlatform : int {
    PlatformUnknown = 0, // a record not filled by a scan; never listed
    PlatformSorvik = 1,  // the drive answered the SCT vendor-data probe
    PlatformHx = 2,      // another supported family
};

struct DriveRecord {
    QString path;        // "\\.\PHYSICALDRIVE" + drive number
    QString displayName; // "Drive%d"
    int driveNumber = 0;
    int controllerGeneration = 0; // 2 when the config ID starts with '2', else 1
    QString model;                // IDENTIFY words 27-46, first 20 characters
    QString wwnText;              // "5-01-23-45 6789abcde"
    QString capacityText;         // "%uGB", decimal gigabytes
    QString serial;               // words 10-19, at most 20 characters
    QString firmware;             // words 23-26, at most 8 characters
    QString oui;                  // six lowercase hexadecimal digits
    QString biosVersion;          // empty for a drive without BIOS
    char configId[8] = {};        // not NUL-terminated when all 8 bytes are used
    uint32_t vendorWordA = 0;     // vendor data bytes 12-15
    uint32_t vendorWordB = 0;     // vendor data bytes 8-11
    char dieSizeText[40] = {};    // NUL-terminated flash text
    uint32_t capacityLow = 0;     // low 32 bits of the disk size in bytes
    uint32_t unformattedFlag = 0; // 0 for every listed drive
    bool isBootDrive = false;
    bool hasBios = false;
    int transport = 0;    // DriveTransport
    int platformType = 0; // DrivePlatform
    uint8_t identify[512] = {};
    // SMART data of the last SMART read of this drive; null after every scan.
    // Owned by the engine; a pointer handed out stays valid for its life.
    const uint8_t* smartData = nullptr;
};

// Which drive a request was made for. A scan may move drives to other
// indexes, so a step that changes a drive compares this with the record at
// its index before it sends anything.
struct DriveIdentity {
    QString path;
    QString serial;
    QString wwnText;

    static DriveIdentity Of(const DriveRecord& record) {
        return {record.path, record.serial, record.wwnText};
    }
    bool operator==(const DriveIdentity& other) const {
        return path == other.path && serial == other.serial && wwnText == other.wwnText;
    }
    bool operator!=(const DriveIdentity& other) const { return !(*this == other); }
};
