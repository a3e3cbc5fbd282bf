// The drive operations engine: one object, created by the main dialog and
// kept until the process ends. It owns the drive table, the command area, the
// device log, the drive command layer, the worker thread and its events.
//
// Requests never wait for a drive: a drive request checks that the engine is
// started and idle, stores its arguments, marks the engine busy, sets the
// event of a worker step and returns. The worker runs one step at a time;
// each step clears busy as its last action and reports through the
// StatusCallback, infoMessage and infoProgress.
//
// Threads: the constructor, every request and the slots run in the GUI
// thread; the steps run on the worker. Flags and request arguments that both
// touch are atomics, ordered by the events as well; the drive table is behind
// tableMutex_ so that the GUI thread's copies never see a half-written table.
//
// Shutdown: the application calls Shutdown() when its event loop has ended,
// before the owner dialog goes. It stops status delivery, makes later message
// boxes answer Cancel at once, sets EventQuit and waits a bounded time. True:
// the worker has ended, and the engine may be destroyed or left. False: a step
// is still running (a drive command may take 100 s, or the worker still waits
// in a message box handler that has not given up): the application must then
// end the process without returning from main or destroying the engine
// (std::_Exit), as process exit on Windows ends a running worker. The
// destructor itself always waits for the worker to end.
#pragma once

#include "command/DriveCommands.h"
#include "engine/Callbacks.h"
#include "engine/CommandBlock.h"
#include "engine/DownloadRouting.h"
#include "engine/DownloadedImage.h"
#include "engine/DriveRecord.h"
#include "engine/EngineStatus.h"
#include "engine/HttpClient.h"
#include "engine/PackageReader.h"
#include "engine/SmartDataStore.h"
#include "engine/WorkerEvent.h"
#include "log/DeviceLog.h"
#include "platform/win32.h"
#include "settings/Settings.h"
#include "ui/reports/QCIdentityData.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Set by GetSmartData to the controller generation of the drive it hands out
// SMART data for; read by the SMART report (GUI thread only).
extern int smartControllerGeneration;

class QCDevice : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDriveTableSize = 64;

    QCDevice(void* owner, StatusCallback statusCallback, DriveInfoCallback driveInfoCallback);
    ~QCDevice() override;
    QCDevice(const QCDevice&) = delete;
    QCDevice& operator=(const QCDevice&) = delete;

    // ---- Requests (GUI thread) ----------------------------------------
    int Start();   // -1 when already started, else 0
    bool IsBusy(); // true while not started; otherwise busy
    // SMART data of the last read of that drive (null until one stored data);
    // also sets smartControllerGeneration. Valid for the engine's life.
    const uint8_t* GetSmartData(int driveIndex);
    void CheckInternet(); // internetAvailable = IsInternetConnected()
    // -1 outside 0..driveCount-1; else copies every field but smartData, 0.
    int GetDriveInfo(DriveRecord* out, int driveIndex);
    // -1 with no records (count untouched); 1 when *count is below driveCount
    // (or out is null): *count = driveCount; else copies the records, 0.
    int GetDrives(DriveRecord* out, int* count);
    // The IDENTIFY data of the engine's own record, copied under the table
    // lock (for the IDENTIFY report); -1 outside the valid records, else 0.
    int GetIdentifyData(int driveIndex, uint8_t* out512);
    int RequestReadSmart(int driveIndex);
    // The requests that change a drive take the identity of the record the
    // user acted on (the dialog's copy, taken when the button was clicked):
    // when another drive, or none, stands at driveIndex by the time the
    // request arrives, it is refused with 1, the request's failure status and
    // a device-log line naming both drives. The forms without an identity
    // act on the drive listed at driveIndex when they are called.
    int RequestFormat(int driveIndex, int alignment);
    int RequestFormat(int driveIndex, int alignment, const DriveIdentity& drive);
    // Refuses the boot drive ("Primary Drive" message, StatusEraseFailed, 1).
    int RequestSecureErase(bool enhanced, bool master, int driveIndex, bool variant);
    int RequestSecureErase(bool enhanced, bool master, int driveIndex, bool variant,
                           const DriveIdentity& drive);
    // The download requests: -1 when not started, busy or offline (the last
    // after a "Network Error" box); 0 when the download was started or, in
    // test mode, the package step woken; 1 after a message or status code.
    int DownloadFirmware(QString configId, int driveIndex);
    int DownloadFirmware(QString configId, int driveIndex, const DriveIdentity& drive);
    int UpdateZentriaFirmware(int driveIndex);
    int UpdateZentriaFirmware(int driveIndex, const DriveIdentity& drive);
    int UpdateBios(int driveIndex);
    int UpdateBios(int driveIndex, const DriveIdentity& drive);
    // The drive listed at driveIndex now (empty outside the valid records).
    DriveIdentity IdentityAt(int driveIndex);
    int OpenLog(QString fileName);
    int RequestRescan(); // never refused
    void SetLogging(int on);

    // Stops the worker for the end of the process (see the file comment).
    // True when the worker has ended within waitMs of real time.
    bool Shutdown(uint32_t waitMs = 3000);
    bool IsShuttingDown() const { return shuttingDown_.load(); }

    // ---- Operations the worker steps use ----------------------------------
    int OpenDrive(QString path); // 0 opened, 1 not opened
    void CloseDrive();
    void WaitMs(unsigned long ms); // through the platform clock
    // IDENTIFY DEVICE of the open drive in its transport's form: 0 read into
    // out512, 1 failed (out512 untouched).
    int ReadIdentify(uint8_t* out512);
    // The package reader with the engine's device log and status callback:
    // on failure pair is left as it was, the reason logged and
    // StatusMicrocodeReadError sent; an image above maxImageBytes (the
    // step's own limit) is not read, and only its size set (worker).
    PackageRead ReadPackageEntry(const QString& packagePath, PackageData& pair,
                                 const QString& entryName, uint32_t maxImageBytes);
    // The free reader's own form, so that the member does not hide it in
    // the engine's code.
    PackageRead ReadPackageEntry(const QString& packagePath, PackageData& pair,
                                 const QString& entryName, uint32_t maxImageBytes,
                                 DeviceLog& deviceLog, const PackageStatusSender& sendStatus) {
        return ::ReadPackageEntry(packagePath, pair, entryName, maxImageBytes, deviceLog,
                                  sendStatus);
    }

    // ---- SCT vendor actions on the open drive (worker); true = failed ----
    bool SmartEnable(); // fails exactly when no drive is open; sends nothing
    // Polls the SCT status until the drive reports ready, at most `polls`
    // times, 500 ms apart; sends StatusSctStatusFailed when it fails.
    bool SmartCheckStatus(double timeoutSeconds, int polls);
    // Answers the drive's challenge so that its vendor functions open.
    bool DiagUnlock();
    // The format data of the drive (SctFormat, function 0): 512 bytes into
    // sector, which is written only on success.
    bool ReadFormat(uint8_t* sector);
    // Writes sector back as the format data (SctFormat, function 2; words 0
    // and 1 name the write) through the ATA pass-through, then waits up to
    // 360 polls for the drive to apply it.
    bool WriteFormat(const uint8_t* sector);
    // The scan's vendor-data probe, on the open drive, worker thread only.
    // True when the drive answered with the vendor-data signature: a
    // Sorvik-platform drive. Every output is always written: configId (8
    // bytes, not NUL-terminated when all are used) and the two vendor words
    // from the answer, zero when the answer is false; generation 2 when
    // configId starts with '2', else 1; dieSizeText a NUL-terminated text made
    // from the flash identification. The diagnostic unlock is tried whatever
    // the answer, so the drive is left unlocked when it could be. The outputs
    // fit DriveRecord's configId, vendorWordA, vendorWordB, dieSizeText and
    // controllerGeneration.
    bool GetIsSorvik(char (&configId)[8], uint32_t& vendorWordA, uint32_t& vendorWordB,
                     char (&dieSizeText)[40], int& generation);

    // The scan's result: the scan builds its records aside and publishes them
    // once, before it sends StatusScanComplete; the table is replaced under
    // the lock, every smartData null. count is clamped to 0..64.
    void PublishDriveTable(const DriveRecord* records, int count);
    // One listed drive's record from the scan's findings: every field but
    // path, displayName and driveNumber; smartData null.
    static void FillDriveRecord(DriveRecord& record, uint32_t unformattedFlag, uint64_t diskSize,
                                const uint8_t* identify512, const char (&configId)[8],
                                uint32_t vendorWordA, uint32_t vendorWordB,
                                const char (&dieSizeText)[40], int platform, int transport,
                                bool isBootDrive, int generation, bool hasBios,
                                const QString& biosVersion);
    // The IDENTIFY report of the 256 words into the device log, while
    // logging is on (worker).
    void LogIdentifyReport(const uint16_t* words);
    // A SMART read's result for driveIndex (false outside the valid records).
    bool StoreSmartData(int driveIndex, const uint8_t* data512);
    // A copy of the record at driveIndex (false outside the valid records).
    bool CopyRecord(int driveIndex, DriveRecord* out);
    // True when the record at currentDrive is still the drive of the request.
    bool RequestedDriveIsCurrent();
    // Shared by the steps that change a drive: false (after a log line) when
    // the drive at currentDrive is no longer the one of the request;
    // otherwise its record is copied to *record, in the same lock scope as
    // the check, so the step acts on the record that was checked.
    bool CheckRequestedDrive(const char* stepName, DriveRecord* record);
    // A step that changes a drive checks the record it acts on: true (after
    // a log line) for the boot drive, which it must leave alone.
    bool RefusedAsBootDrive(const DriveRecord& record, const char* stepName);
    // The erase's refusal of the boot drive: its message and StatusEraseFailed.
    void RefuseBootDriveErase();

    // Sends a status code through the stored callback (not after Shutdown).
    void SendStatus(int code, int value = 0);

    // Called on the worker after each step has ended (diagnostics and tests).
    using StepObserver = std::function<void(int workerEvent)>;
    void SetStepObserver(StepObserver observer);
    // Tests: called on the requesting thread right after a drive request has
    // checked and captured the drive at its index, before its gates and its
    // step, so a scan can be made to publish there deterministically.
    void SetRequestCapturedHook(std::function<void()> hook);

    // ---- Image downloads ------------------------------------------------
    // Worker: the wait rule of the update steps. Checks the count of
    // downloadedImage, waiting 3000 ms (WaitMs) after every check that finds
    // fewer than minBytes, at most 20 checks; true once the count covers
    // minBytes. failedChecks (optional) gets the checks that found too few.
    bool WaitForDownloadedImage(int64_t minBytes, int* failedChecks = nullptr);
    static constexpr int kImageWaitChecks = 20;
    static constexpr unsigned long kImageWaitIntervalMs = 3000;

    // The firmware server, the compiled-in one unless replaced (tests point
    // the engine at a server of their own). GUI thread.
    void SetFirmwareServer(const QString& host, uint16_t port);

    // Test mode's question for a package file: QFileDialog::getOpenFileName
    // unless replaced (tests answer it themselves). An empty answer means
    // that no file was picked. GUI thread.
    using PackageFilePicker =
        std::function<QString(const QString& caption, const QString& startDirectory)>;
    void SetPackageFilePicker(PackageFilePicker picker);

    // A download that has not ended this long after it started, by the
    // platform clock, is given up (its transfers aborted and judged).
    static constexpr uint64_t kDownloadTimeLimitMs = 120000;
    // The watchdog's tick, every second of real time while a download is
    // under way; tests that move the virtual clock call it themselves.
    void CheckDownloadTime();

    // ---- Members ------------------------------------------------------
    DeviceLog log;
    DriveCommands commands;
    // Builds the scan's IDENTIFY reports for the device log; never shown.
    QCIdentityData identityData;
    // (driveTable and driveCount are private: see tableMutex_.)
    QString firmwarePackagePath;
    QString biosPackagePath;
    QString zentriaPackagePath;
    QString biosEntryName;
    QString zentriaEntryName;
    QString firmwareEntryName;
    std::atomic<bool> biosDownloadPending{false};
    CommandBlock command; // worker only
    std::atomic<int64_t> downloadSize{0};
    HANDLE workerThread = nullptr;
    DWORD workerThreadId = 0;
    std::atomic<bool> workerRunning{true};
    std::atomic<bool> started{false};
    std::atomic<bool> busy{false};
    HANDLE driveHandle = INVALID_HANDLE_VALUE; // worker only
    std::atomic<int> currentDrive{0};
    std::atomic<uint16_t> eraseControlWord{0};
    std::atomic<int> requestedAlignment{0};
    std::atomic<bool> testMode{false};
    std::atomic<bool> eraseVariant{false};
    HANDLE events[kWorkerEventCount] = {};
    QString requestedFirmwareName;
    // The first client of a download: the end of each request and the
    // received size (GUI thread; its signals go to the two HTTP slots).
    HttpClient downloader;
    std::atomic<bool> internetAvailable{false};
    void* owner = nullptr;
    StatusCallback statusCallback = nullptr;
    DriveInfoCallback driveInfoCallback = nullptr;
    // The second client of a download, whose reply's bytes are the image: a
    // child of the engine, made with it (GUI thread only). lastReply is the
    // reply of the latest download; downloadedImage hands its bytes to the
    // worker. One engine per program, so one of each for the program.
    QNetworkAccessManager* networkManager = SetUpDownloadClients();
    QNetworkReply* lastReply = nullptr;
    DownloadedImage downloadedImage;

signals:
    void done();            // declared, never emitted
    void requestFinished(); // declared, never emitted
    void infoMessage(QString title, QString msg);
    void infoProgress(int steps);

public slots:
    // The first client's done(bool): judges the download once the reply has
    // ended too, then wakes the update step or gives the download up.
    void httpdone();
    // The first client's requestFinished(int, bool): logs and takes the size.
    void httpReadyReadAll();

private:
    // Thread functions.
    static DWORD WorkerThreadProc(LPVOID engine);
    void WorkerLoop();
    void RunStep(int workerEvent);
    // Sets EventQuit and waits up to waitMs for the worker to end.
    bool StopWorker(DWORD waitMs);

    // Worker steps.
    void HandleScanEvent();
    void EnumerateDrives();
    void OpenLogFile();
    void CloseLogFile();
    void ReadSmartData();
    void FormatDrive();
    void SecureErase(bool variant);
    void SecureEraseStep(); // SecureErase with eraseVariant
    void UpdateFirmwareFromDownload();
    void UpdateFirmwareFromPackage();
    void UpdateBiosFromDownload();
    void UpdateBiosFromPackage();
    void UpdateZentriaFromDownload();
    void UpdateZentriaFromPackage();

    // The step of each WorkerEvent; null for the reserved ones.
    using Step = void (QCDevice::*)();
    static const Step kSteps[kWorkerEventCount];

    // The request pattern: refused (-1) when not started or busy; otherwise
    // the drive's index and identity are stored, busy set and the event set.
    bool RefusesDriveRequest() const;
    void QueueDriveRequest(int driveIndex, int workerEvent);
    // One lock scope: the drive at driveIndex is compared with `drive`, and
    // when it is that drive its record is copied to *record and its identity
    // captured for the step's own check; the request checks its gates on
    // that copy. False, after the device-log line naming both drives, when
    // another drive or none stands at the index.
    bool TakeRequestedDrive(int driveIndex, const DriveIdentity& drive, const char* requestName,
                            DriveRecord* record);
    // Marks busy and wakes the step of a request that was taken.
    void WakeStep(int driveIndex, int workerEvent);
    // Caller holds tableMutex_. True when `drive` stands at driveIndex, its
    // record then copied to *record (smartData null); *now is the drive that
    // stands there, empty when none does.
    bool CopyIfListed(int driveIndex, const DriveIdentity& drive, DriveRecord* record,
                      std::optional<DriveIdentity>* now);
    // "<name> Failed: drive changed (selected ..., now ...)", now being "no
    // drive" when none stands at the index.
    void LogDriveChanged(const char* name, const DriveIdentity& selected,
                         const std::optional<DriveIdentity>& now, int driveIndex);

    bool IsValidIndex(int driveIndex) const; // caller holds tableMutex_

    mutable std::mutex tableMutex_;
    DriveRecord driveTable[kDriveTableSize];
    int driveCount = 0;
    SmartDataStore smartStore_;
    DriveIdentity requestedDrive_; // under tableMutex_

    std::atomic<bool> shuttingDown_{false};
    std::atomic<bool> workerEnded_{false};
    std::mutex observerMutex_;
    StepObserver stepObserver_;
    std::function<void()> requestCapturedHook_; // requesting thread only

    // ---- Image downloads (GUI thread) -------------------------------------
    // Called once, while the members are built: wires the first client to
    // the slots and makes the second client's manager.
    QNetworkAccessManager* SetUpDownloadClients();
    // -1 checks of every download request: not started or busy; offline.
    bool RefusesDownloadRequest();
    // The request steps work on the record their request took.
    int RequestFirmwareDownload(QString configId, int driveIndex, const DriveRecord& record);
    int RequestZentriaDownload(const DriveRecord& record);
    int RequestBiosDownload(const DriveRecord& record);

    // Test mode: where the image of one kind of request comes from.
    struct TestModeTarget {
        bool biosDialog; // QCBiosFolderDlg, else QCFolderDlg
        QString QCDevice::*entryName;
        QString QCDevice::*packagePath;
        int packageEvent;
        const char* startDirectory;
        const char* noPackageTitle;
        const char* noPackageText;
    };
    static const TestModeTarget kFirmwareTarget;
    static const TestModeTarget kZentriaTarget;
    static const TestModeTarget kBiosTarget;
    // The request's result (0 package step woken, 1 given up), or this with
    // *folder set to the typed server folder.
    static constexpr int kGoOnWithServerFolder = -2;
    int ChooseTestModeFolder(const TestModeTarget& target, const QString& imageName,
                             QString* folder);
    QString PickPackageFile(const QString& startDirectory);

    QString ServerBase() const;
    void StartDownload(const QString& url, DownloadKind kind);
    void ReleaseLastReply();
    void TakeReplyBytes(QNetworkReply* reply);
    // The reply's headers have come: an answer announced beyond the cap is
    // stopped before its body is read.
    void CheckAnnouncedLength(QNetworkReply* reply);
    void StopOversizeReply(QNetworkReply* reply);
    void OnReplyFinished(QNetworkReply* reply);
    void EndDownload();

    QString serverHost_ = QString::fromLatin1(settings::kFirmwareHost);
    uint16_t serverPort_ = settings::kFirmwarePort;
    PackageFilePicker packageFilePicker_;
    DownloadKind downloadKind_ = DownloadKind::Firmware; // of the download under way
    bool downloadUnderWay_ = false;
    bool downloaderDone_ = false; // the first client has reported done
    bool replyFinished_ = false;  // the reply has ended
    bool imageOverflow_ = false;  // the reply passed DownloadedImage::kMaxBytes
    uint64_t downloadStartedMs_ = 0;
    QTimer downloadWatch_;
    // Context of the reply's and the watchdog's connections. Declared last,
    // so destroyed first: no reply calls back into a half-destroyed engine.
    QObject downloadContext_;
};
