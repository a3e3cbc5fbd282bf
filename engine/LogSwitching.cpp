// Switching the device log on and off: the requests in the GUI thread and
// the worker steps that name, open and close the file.
#include "engine/QCDevice.h"

namespace {
constexpr char kLogFileName[] = "KYTTechnology.log";
}

int QCDevice::OpenLog(QString fileName) {
    if (log.enabled != 1)
        return 0;
    // The open is asked for once per engine; switching on again only resumes.
    if (log.openRequested)
        return -1;
    log.openRequested = true;
    log.requestedName = fileName;
    SetEvent(events[EventOpenLog]);
    return 0;
}

void QCDevice::SetLogging(int on) {
    log.enabled = on;
    if (on == 1)
        OpenLog(kLogFileName);
    else
        SetEvent(events[EventCloseLog]);
}

void QCDevice::OpenLogFile() {
    // Naming only: the first write opens the file for appending.
    log.SetFileName(log.requestedName);
    log.Write("KYT DEVICE LOG\r\n");
    log.Write("STARTED\r\n");
    SendStatus(StatusLogOpened);
}

void QCDevice::CloseLogFile() {
    if (!log.openRequested)
        return;
    log.Close();
    SendStatus(StatusLogClosed);
}
