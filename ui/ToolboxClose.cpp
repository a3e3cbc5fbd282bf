// Closing the main window while a drive operation runs. The program would
// end in the middle of a firmware write or an erase, which can leave the
// drive unusable, so the window asks first and stays open on No.
#include "engine/QCDevice.h"
#include "ui/QCToolboxDlg.h"
#include "ui/ToolboxBoxes.h"
#include "ui/ToolboxState.h"

#include <QCloseEvent>

using namespace toolbox;

bool QCToolboxDlg::DriveOperationUnderWay() {
    // busy: an accepted drive request or a download for an update, until its
    // step (or the given-up download) clears it.
    return theDevice && theDevice->started && theDevice->busy;
}

void QCToolboxDlg::closeEvent(QCloseEvent* event) {
    if (DriveOperationUnderWay() && !toolboxboxes::Ask(this, toolboxboxes::Box::CloseWhileBusy)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
