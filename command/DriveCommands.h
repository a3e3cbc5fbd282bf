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
    // register on an ATA write; ERR or DF in the Status of an ATA read, whose
    // buffer is then not written; a SCSI status other than GOOD).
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

    // Fixed-purpose commands: true when the request went through (the drive's
    // returned status is the caller's to read from its frame). A caller's
    // frame is the pass-through header followed by the data; frameSize is its
    // length in bytes, and a frame too small for header and data is refused
    // before anything is sent (the command's error line with
    // ERROR_INSUFFICIENT_BUFFER; a missing buffer: ERROR_INVALID_PARAMETER).
    // After an ATA command in a caller's frame its header holds the returned
    // registers, after a SCSI one the returned status: command/ReturnedStatus.h
    // reads them.
    bool GetZentriaRevision(HANDLE drive, uint8_t* revision8);
    bool GetIdentifyData(HANDLE drive, uint8_t* inquiry512);
    bool GetVestralinBIOSId(HANDLE drive, uint8_t* biosId512);
    bool WriteFormatRequest(HANDLE drive, const uint8_t* formatSector512, uint8_t* ataFrame,
                            uint32_t frameSize);
    bool DiagUnlockSendScsi(HANDLE drive, const uint8_t* sector512);
    bool DiagUnlockSendAta(HANDLE drive, const uint8_t* sector512);
    bool SecureErasePrepareAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize);
    // UNIT waits at least its own time-out (10 s ATA, 100 s SCSI), longer
    // when timeoutSeconds asks for more: the erase time the drive reports.
    bool SecureEraseUnitAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize,
                            uint32_t timeoutSeconds = 0);
    bool SecureErasePrepareScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize);
    bool SecureEraseUnitScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                             uint32_t timeoutSeconds = 0);
    bool DownloadMerinMicrocode(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                                uint32_t imageSize);
    bool DownloadBiosToDrive(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                             uint32_t imageSize);
    bool DownloadMicrocodeAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize, uint32_t blocks,
                              uint32_t blockOffset);
    bool DownloadMicrocodeScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                               uint32_t blocks, uint32_t blockOffset);
    bool ResetAfterDownloadScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize);
    bool ResetAfterDownloadAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize);
    // buffer: the caller's SCSI frame with the segment from byte 44 (SCSI), or
    // the segment itself (ATA); bufferSize its length in bytes.
    // Whether the drive took the segment: on the SCSI form the returned status
    // is in the caller's frame (ReturnedScsiStatus, command/ReturnedStatus.h);
    // the ATA form's structure is the command's own, so after a request that
    // went through it stores the returned Status register in *returnedStatus
    // when that is given (AtaStatusRefused: the drive refused the segment).
    // Nothing is stored when the command returns false or on the SCSI form.
    bool DownloadZentriaMicrocode(HANDLE drive, uint8_t* buffer, uint32_t bufferSize,
                                  uint32_t blocks, uint32_t blockOffset, int segmentIndex,
                                  int segmentCount, bool special,
                                  uint8_t* returnedStatus = nullptr);
    // SMART ENABLE OPERATIONS over the ATA pass-through, no data.
    bool SmartEnableAta(HANDLE drive);
};
