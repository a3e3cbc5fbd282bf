// The worker's events: the index of each in QCDevice.events. The worker waits
// on all of them at once; when several are set the lowest index runs first, and
// an auto-reset event is cleared by the wait that reports it, so setting one
// several times before the worker takes it runs its step once.
#pragma once

enum WorkerEvent : int {
    EventQuit = 0,               // leaves the worker loop (manual reset)
    EventScan = 1,               // HandleScanEvent
    EventStop = 2,               // reserved
    EventOpenLog = 3,            // OpenLogFile
    EventCloseLog = 4,           // CloseLogFile
    EventFirmwareDownloaded = 5, // UpdateFirmwareFromDownload
    EventSpare6 = 6,
    EventSpare7 = 7,
    EventSpare8 = 8,             // manual reset, never set
    EventFormat = 9,             // FormatDrive
    EventReadSmart = 10,         // ReadSmartData
    EventSecureErase = 11,       // SecureErase
    EventRescan = 12,            // reserved
    EventBiosDownloaded = 13,    // UpdateBiosFromDownload
    EventZentriaDownloaded = 14, // UpdateZentriaFromDownload
    EventFirmwarePackage = 15,   // UpdateFirmwareFromPackage
    EventBiosPackage = 16,       // UpdateBiosFromPackage
    EventZentriaPackage = 17,    // UpdateZentriaFromPackage
};

constexpr int kWorkerEventCount = 18;

// Events 0 and 8 are manual-reset; the others reset when the wait reports them.
constexpr bool IsManualResetEvent(int index) {
    return index == EventQuit || index == EventSpare8;
}
