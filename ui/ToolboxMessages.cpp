// The engine's messages: the information box and the timed progress dialog.
#include "platform/Clock.h"
#include "ui/QCToolboxDlg.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <cstdint>

namespace {

constexpr uint32_t kProgressStepMs = 1000;
// The wait of one step is cut in slices so that the GUI thread keeps
// handling events (repaints, status codes, a closed window) meanwhile.
constexpr uint32_t kProgressSliceMs = 50;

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
        platform::clock().sleepMs(kProgressSliceMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The progress window closed (or replaced by a newer one), or the
        // main window closed: the steps end.
        if (!dialog || dialog != progressDialog || dialog->wasCanceled())
            return false;
        if (watchMainWindow && !isVisible())
            return false;
    }
    return true;
}
