#include "ui/reports/QCBiosFolderDlg.h"

#include "ui_QCBiosFolderDlg.h"

#include <QCloseEvent>

QCBiosFolderDlg::QCBiosFolderDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_QCBiosFolderDlg>()) {
    ui->setupUi(this);
    ui->bfolder->setFocus(Qt::OtherFocusReason);
    // Content rather than a placeholder: OK with it untouched hands it over.
    ui->bfolder->setText(QStringLiteral("Enter Folder Name"));
}

QCBiosFolderDlg::~QCBiosFolderDlg() = default;

bool QCBiosFolderDlg::on_CANCEL_clicked() {
    cancelled = 1;
    close();
    return false;
}

void QCBiosFolderDlg::on_OK_clicked() {
    cancelled = 0;
    folder = ui->bfolder->text();
    accept();
}

// Also the window's close button: the same as CANCEL.
void QCBiosFolderDlg::closeEvent(QCloseEvent* event) {
    cancelled = 1;
    QDialog::reject();
    event->accept();
}
