// Construction, teardown and shutdown of the engine, and the status path.
#include "engine/QCDevice.h"

#include "platform/MessageBoxHandler.h"

QCDevice::QCDevice(void* ownerDialog, StatusCallback onStatus, DriveInfoCallback onDriveInfo)
    : QWidget(nullptr), owner(ownerDialog), statusCallback(onStatus),
      driveInfoCallback(onDriveInfo) {
    for (int i = 0; i < kWorkerEventCount; ++i)
        events[i] = CreateEventW(nullptr, IsManualResetEvent(i) ? TRUE : FALSE, FALSE, nullptr);
    // Every member the worker touches exists by now: the thread runs at once.
    workerThread = CreateThread(nullptr, 0, &QCDevice::WorkerThreadProc, this, 0, &workerThreadId);
}

QCDevice::~QCDevice() {
    // A running step is waited for: it uses the members destroyed below.
    StopWorker(INFINITE);
    if (workerThread)
        CloseHandle(workerThread);
    for (HANDLE& event : events) {
        if (event)
            CloseHandle(event);
        event = nullptr;
    }
}

bool QCDevice::StopWorker(DWORD waitMs) {
    shuttingDown_ = true;
    if (events[EventQuit])
        SetEvent(events[EventQuit]);
    if (!workerThread || workerEnded_)
        return true;
    if (WaitForSingleObject(workerThread, waitMs) != WAIT_OBJECT_0)
        return false;
    workerEnded_ = true;
    return true;
}

bool QCDevice::Shutdown(uint32_t waitMs) {
    // Nobody can answer a box once the event loop has ended: questions asked
    // from now on take their safe answer (Cancel) at once.
    platform::installMessageBoxHandler({});
    return StopWorker(waitMs);
}

void QCDevice::SendStatus(int code, int value) {
    // Once shutting down the owner dialog may be going away.
    if (shuttingDown_ || !statusCallback)
        return;
    statusCallback(owner, code, value);
}

void QCDevice::SetStepObserver(StepObserver observer) {
    std::lock_guard<std::mutex> lock(observerMutex_);
    stepObserver_ = std::move(observer);
}
