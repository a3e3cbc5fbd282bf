// The worker thread: waits on all events at once and runs one step at a
// time, the lowest signalled index first.
#include "engine/Aes128.h"
#include "engine/QCDevice.h"

const QCDevice::Step QCDevice::kSteps[kWorkerEventCount] = {
    nullptr,                               // EventQuit: handled by the loop
    &QCDevice::HandleScanEvent,            // EventScan
    nullptr,                               // EventStop (reserved)
    &QCDevice::OpenLogFile,                // EventOpenLog
    &QCDevice::CloseLogFile,               // EventCloseLog
    &QCDevice::UpdateFirmwareFromDownload, // EventFirmwareDownloaded
    nullptr,                               // EventSpare6
    nullptr,                               // EventSpare7
    nullptr,                               // EventSpare8
    &QCDevice::FormatDrive,                // EventFormat
    &QCDevice::ReadSmartData,              // EventReadSmart
    &QCDevice::SecureEraseStep,            // EventSecureErase
    nullptr,                               // EventRescan (reserved)
    &QCDevice::UpdateBiosFromDownload,     // EventBiosDownloaded
    &QCDevice::UpdateZentriaFromDownload,  // EventZentriaDownloaded
    &QCDevice::UpdateFirmwareFromPackage,  // EventFirmwarePackage
    &QCDevice::UpdateBiosFromPackage,      // EventBiosPackage
    &QCDevice::UpdateZentriaFromPackage,   // EventZentriaPackage
};

DWORD QCDevice::WorkerThreadProc(LPVOID engine) {
    static_cast<QCDevice*>(engine)->WorkerLoop();
    // Before the thread is seen to end: a process exiting after that must
    // not meet libcrypto's per-thread clean-up still running here.
    AesReleaseThreadState();
    return 0;
}

void QCDevice::WorkerLoop() {
    HANDLE handles[kWorkerEventCount];
    for (int i = 0; i < kWorkerEventCount; ++i)
        handles[i] = events[i];
    workerRunning = true;
    while (workerRunning) {
        const DWORD result = WaitForMultipleObjects(kWorkerEventCount, handles, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0 + EventQuit) {
            workerRunning = false;
            CloseDrive();
        } else if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + kWorkerEventCount) {
            RunStep(static_cast<int>(result - WAIT_OBJECT_0));
        } else if (result == WAIT_FAILED) {
            SendStatus(StatusWaitFailed);
        }
    }
}

void QCDevice::RunStep(int workerEvent) {
    if (const Step step = kSteps[workerEvent])
        (this->*step)();
    StepObserver observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex_);
        observer = stepObserver_;
    }
    if (observer)
        observer(workerEvent);
}

void QCDevice::SecureEraseStep() {
    SecureErase(eraseVariant);
}
