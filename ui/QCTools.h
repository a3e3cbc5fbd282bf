// The Tools page: firmware and BIOS update of the selected drive, and a
// sector-alignment format whose row the page keeps hidden. Its buttons check
// the selection and hand the action to the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;
class QPushButton;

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
    QPushButton* updateButton; // the form's btnUpdate
    QPushButton* formatButton; // the form's btnFormat
    QPushButton* biosButton;   // the form's btnBIOS

    // The page refresh, each time its tab is chosen: header, BIOS button,
    // hidden format row.
    void UpdatePage();

public slots:
    void on_btnBIOS_clicked();
    void on_btnFormat_clicked();
    void on_btnUpdate_clicked();
};
