// The Details page: the IDENTIFY and SMART reports of the selected drive.
// So far only its form: the refresh and the actions come with the drive
// actions of the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;

namespace Ui {
class QCDetails;
}

class QCDetails : public QDialog {
    Q_OBJECT

public:
    explicit QCDetails(QWidget* parent);
    ~QCDetails() override;
    QCDetails(const QCDetails&) = delete;
    QCDetails& operator=(const QCDetails&) = delete;

    QCToolboxDlg* owner; // set by the main dialog at each placement
    Ui::QCDetails* ui;

    // The page refresh, each time its tab is chosen.
    void UpdatePage();

public slots:
    void on_btndiesize_clicked();
    void on_btn_Smart_clicked();
    void on_btn_Identity_clicked();
};
