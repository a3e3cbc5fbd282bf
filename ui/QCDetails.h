// The Details page: the IDENTIFY and SMART reports of the selected drive, and
// a flash die-size row that it never shows. Its buttons check the selection
// and hand the action to the main dialog.
#pragma once

#include <QDialog>

class QCToolboxDlg;
class QLabel;
class QPushButton;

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

    QPushButton* identityButton; // the form's btn_Identity
    QPushButton* smartButton;    // the form's btn_Smart
    QPushButton* dieSizeButton;  // made here, without an object name; hidden
    QCToolboxDlg* owner;         // set by the main dialog at each placement
    QLabel* dieSizeLabel;        // the die-size row's title; hidden
    QLabel* dieSizeHintLabel;    // the die-size row's description; hidden
    Ui::QCDetails* ui;

    // The page refresh, each time its tab is chosen: the header, and the
    // die-size row hidden again.
    void UpdatePage();

    // Connected by the constructor to the die-size button, which has no
    // object name. Not a slot: connecting the form by name would look for a
    // child "btndiesize" for it, find none and warn at every start.
    void on_btndiesize_clicked();

public slots:
    void on_btn_Smart_clicked();
    void on_btn_Identity_clicked();
};
