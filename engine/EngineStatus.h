// The codes the engine passes to its StatusCallback, with a value that is 0
// for every code but StatusFirmwareProgress. The numbers are part of the
// contract with the main dialog, which maps them to status-line texts.
#pragma once

enum EngineStatus : int {
    StatusWaitFailed = 3,           // the worker's wait failed (worker)
    StatusStarted = 7,              // a requested scan finished, "<START>" logged (worker)
    StatusLogOpenFailed = 11,       // the log file cannot be opened (reserved; worker)
    StatusLogOpened = 12,           // the log's header lines were written (worker)
    StatusLogClosed = 13,           // the log file was closed (worker)
    StatusMicrocodeReadError = 16,  // an image was missing or unreadable (worker)
    StatusDriveOpenFailed = 17,     // an update step failed to open its drive (worker)
    StatusScanComplete = 19,        // a scan has rebuilt the drive table (worker)
    StatusSmartDataReady = 20,      // new SMART data stored for the current drive (worker)
    StatusSctStatusFailed = 21,     // an SCT status check failed or ran out of polls (worker)
    StatusFirmwareFailed = 22,      // firmware update failed or refused (worker; GUI for refusals)
    StatusFirmwareComplete = 23,    // firmware update succeeded (worker)
    StatusFirmwareProgress = 24,    // value = sectors written so far (worker)
    StatusFormatFailed = 25,        // the format operation failed (worker)
    StatusFormatComplete = 26,      // the format operation succeeded (worker)
    StatusFormatStarted = 27,       // the format operation has begun (worker)
    StatusEraseFailed = 28,         // secure erase failed or refused (worker; GUI for the refusal)
    StatusEraseComplete = 29,       // secure erase succeeded (worker)
    StatusErasing = 30,             // secure erase has begun (worker)
    StatusScanningDrives = 40,      // a scan has begun (worker)
    StatusClear = 41,               // empty the status line (worker)
    StatusBiosFailed = 45,          // BIOS update failed or refused (worker; GUI for the refusal)
    StatusBiosComplete = 46,        // BIOS update succeeded (worker)
    StatusBuildingMappingTable = 47 // the drive builds its mapping table after an update (worker)
};
