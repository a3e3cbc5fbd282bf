// The Tools page: firmware and BIOS update of the selected drive.
// So far only its form: the refresh and the actions come with the drive
// actions of the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;

namespace Ui {
class QCTools;
}

class QCTools : public QDialog {
    Q_OBJECT

public:
    explicit QCTools(QWidget* parent);
    ~QCTools() override;
    QCTools(const QCTools&) = delete;
    QCTools& operator=(const QCTools&) = delete;

    QCToolboxDlg* owner; // set by the main dialog at each placement
    Ui::QCTools* ui;

    // The page refresh, each time its tab is chosen.
    void UpdatePage();

public slots:
    void on_btnBIOS_clicked();
    void on_btnFormat_clicked();
    void on_btnUpdate_clicked();
};
