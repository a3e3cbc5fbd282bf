// The Security page: secure erase of the selected drive. Its button checks
// the selection and hands the erase to the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;
class QPushButton;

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
    QPushButton* eraseButton; // the form's btn_Security

    // The page refresh, each time its tab is chosen: the header.
    void UpdatePage();

public slots:
    void on_btn_Security_clicked();
};
