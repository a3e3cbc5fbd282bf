// The drive command layer: every drive command is a method of this object.
// A command receives the engine's open drive handle, wraps an ATA task file
// or a SCSI command block in a pass-through frame, sends it and, when the
// request fails, writes an error line into the device log.
#pragma once

#include "command/DriveTransport.h"
#include "platform/win32.h"

#include <cstdint>

class DeviceLog;

class DriveCommands {
public:
    DriveCommands();
    DriveCommands(const DriveCommands&) = delete;
    DriveCommands& operator=(const DriveCommands&) = delete;

    // Where the error lines go; not owned. Null: no lines, same results.
    DeviceLog* log;

    // Generic one-sector commands. Result: 0 success, otherwise the Windows
    // error code, or 1 when the drive refused the command (a nonzero Error
    // register on an ATA write; a SCSI status other than GOOD).
    double DriveCommandAta(HANDLE drive, const uint8_t* taskFile16, uint32_t timeoutSeconds,
                           uint32_t sectorCount, uint8_t* buffer512, uint8_t direction);
    double DriveCommandScsi(HANDLE drive, const uint8_t* cdb16, const uint8_t* payload,
                            uint32_t timeoutSeconds, uint32_t sectorCount, uint8_t* buffer512,
                            uint8_t direction);

    // Transport, boot drive, capacity and connection checks.
    DriveTransport GetTransport(HANDLE drive);
    DriveTransport GetDiskInterface(HANDLE drive);
    bool DeterminePrimaryDrive(int driveNumber, int* systemDiskNumber);
    bool GetCapacity(HANDLE drive, uint64_t* sizeBytes); // false = stored, true = failed
    bool IsUnformatted(HANDLE drive, bool* unformatted);
    bool IsInternetConnected();
};
