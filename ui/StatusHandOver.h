// Hands calls from the engine's worker over to the GUI thread. A call is
// queued only while its dialog is registered, under a lock that the
// dialog's destructor takes too, so nothing is ever posted to a dialog that
// is gone; calls queued before it went are dropped with it by Qt.
#pragma once

#include <functional>

class QObject;

namespace statushandover {

void RegisterDialog(QObject* dialog);
void UnregisterDialog(QObject* dialog);

// True on the thread of the Qt event loop.
bool OnGuiThread();

// Queues call to run in the dialog's thread after the calls queued before
// it; false (nothing queued) when the dialog is not registered.
bool Post(QObject* dialog, std::function<void()> call);

} // namespace statushandover
