// The engine's messages: the information box and the timed progress dialog.
#include "platform/Clock.h"
#include "ui/QCToolboxDlg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>

namespace {

constexpr uint32_t kProgressStepMs = 1000;
// The wait of one step is cut in slices so that the GUI thread keeps
// handling events (repaints, status codes, a closed window) meanwhile.
constexpr uint32_t kProgressSliceMs = 50;

// One slice of a step's wait. On the real clock it is a local event loop that
// a timer ends: the GUI thread handles every event as it comes and sleeps
// only while it has none. A test's clock has no real time to wait for: the
// slice is its sleep, then the events that came meanwhile.
void WaitSlice(uint32_t ms) {
    if (dynamic_cast<platform::SystemClock*>(&platform::clock()) != nullptr) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    platform::clock().sleepMs(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void QCToolboxDlg::OnShowInfoMsg(QString title, QString msg) {
    QMessageBox::information(this, title, msg, QMessageBox::Ok);
}

void QCToolboxDlg::OnShowProgressDialog(int steps) {
    if (progressDialog)
        progressDialog->deleteLater(); // it may still be on the stack of an earlier call
    progressDialog = new QProgressDialog(this);
    QPointer<QProgressDialog> dialog = progressDialog;
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("KYTToolboxMP"));
    dialog->setLabelText(QString());
    dialog->setRange(0, 100);
    // Without a cancel button, Escape rejects the dialog, which only hides
    // it (no close event, so it is not cancelled) and the next step would
    // show it again: Escape ends the steps as the close button does.
    connect(dialog, &QDialog::rejected, dialog, &QProgressDialog::cancel);

    const bool watchMainWindow = isVisible();
    for (int i = 0; i < steps; ++i) {
        if (!dialog || dialog != progressDialog || dialog->wasCanceled())
            break;
        dialog->setValue(static_cast<int>((static_cast<int64_t>(i) * 100) / steps));
        dialog->show();
        if (!WaitProgressStep(dialog, watchMainWindow))
            break;
    }
    if (dialog)
        dialog->cancel();
}

bool QCToolboxDlg::WaitProgressStep(QProgressDialog* step, bool watchMainWindow) {
    QPointer<QProgressDialog> dialog = step;
    for (uint32_t waited = 0; waited < kProgressStepMs; waited += kProgressSliceMs) {
        WaitSlice(kProgressSliceMs);
        // The progress window closed (or replaced by a newer one), or the
        // main window closed: the steps end.
        if (!dialog || dialog != progressDialog || dialog->wasCanceled())
            return false;
        if (watchMainWindow && !isVisible())
            return false;
    }
    return true;
}
