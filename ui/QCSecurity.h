// The Security page: secure erase of the selected drive.
// So far only its form: the refresh and the actions come with the drive
// actions of the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;

namespace Ui {
class QCSecurity;
}

class QCSecurity : public QDialog {
    Q_OBJECT

public:
    explicit QCSecurity(QWidget* parent);
    ~QCSecurity() override;
    QCSecurity(const QCSecurity&) = delete;
    QCSecurity& operator=(const QCSecurity&) = delete;

    QCToolboxDlg* owner; // set by the main dialog at each placement
    Ui::QCSecurity* ui;

    // The page refresh, each time its tab is chosen.
    void UpdatePage();

public slots:
    void on_btn_Security_clicked();
};
