// The hidden key combinations of the main window: a letter with any
// keyboard modifier held switches test mode or the device log.
#include "engine/QCDevice.h"
#include "ui/HiddenKeys.h"
#include "ui/QCToolboxDlg.h"
#include "ui/ToolboxState.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>

using namespace toolbox;

void QCToolboxDlg::keyPressEvent(QKeyEvent* event) {
    // QWidget's handler, not QDialog's: Escape does not close the main window
    // and Enter, Return and the arrows have no dialog meaning here.
    QWidget::keyPressEvent(event);
    if (event->modifiers() == Qt::NoModifier)
        return;
    const int key = event->key();
    if (key == hiddenkeys::kTestModeOn) {
        theDevice->testMode = true;
        QMessageBox::warning(this, QStringLiteral("Test"), QStringLiteral("Test Mode Activated"),
                             QMessageBox::Ok);
        testFirmwareLabel->show();
    }
    if (key == hiddenkeys::kTestModeOff) {
        theDevice->testMode = false;
        QMessageBox::warning(this, QStringLiteral("Test"), QStringLiteral("Test Mode De-Activated"),
                             QMessageBox::Ok);
        testFirmwareLabel->hide();
    }
    if (key == hiddenkeys::kLoggingOn)
        theDevice->SetLogging(1);
    if (key == hiddenkeys::kLoggingOff)
        theDevice->SetLogging(0);
}
