#include "ui/reports/QCFolderDlg.h"

#include "ui_QCFolderDlg.h"

#include <QCloseEvent>

QCFolderDlg::QCFolderDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_QCFolderDlg>()) {
    ui->setupUi(this);
    // Content rather than a placeholder: OK with it untouched hands it over.
    ui->lfolder->setText(QStringLiteral("Enter folder name"));
    ui->lfolder->setFocus(Qt::OtherFocusReason);
}

QCFolderDlg::~QCFolderDlg() = default;

// OK
void QCFolderDlg::on_pushButton_clicked() {
    cancelled = 0;
    folder = ui->lfolder->text();
    accept();
}

// CANCEL
void QCFolderDlg::on_pushButton_2_clicked() {
    cancelled = 1;
    close();
}

// Also the window's close button: the same as CANCEL.
void QCFolderDlg::closeEvent(QCloseEvent* event) {
    cancelled = 1;
    QDialog::reject();
    event->accept();
}
