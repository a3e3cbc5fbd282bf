// The Drives page: the drives of the last scan, one row each, and the
// details of the selected drive. It holds no drive data of its own: the
// list comes from the main dialog's record copies, the details through the
// main dialog's questions about the selected drive.
#pragma once

#include "engine/DriveRecord.h"

#include <QDialog>

class QCToolboxDlg;
class QListWidgetItem;

namespace Ui {
class QCDrives;
}

class QCDrives : public QDialog {
    Q_OBJECT

public:
    explicit QCDrives(QWidget* parent);
    ~QCDrives() override;
    QCDrives(const QCDrives&) = delete;
    QCDrives& operator=(const QCDrives&) = delete;

    QCToolboxDlg* owner; // set by the main dialog at each placement
    Ui::QCDrives* ui;

    void FillDriveList(const DriveRecord* records, int count);
    void ResetPage();
    void ShowDriveDetails();

public slots:
    void on_packageListvalues_itemPressed(QListWidgetItem* item);
    void on_packageListvalues_itemSelectionChanged();
};
