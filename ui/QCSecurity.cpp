#include "ui/QCSecurity.h"

#include "ui/PageButtons.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"
#include "ui_QCSecurity.h"

namespace {

const char kHeaderPrefix[] = "Security  ";
const char kNoDriveName[] = "No Drive Selected";

} // namespace

// setupUi connects on_btn_Security_clicked by name while the page has no
// parent, so the main dialog's tab button of the same name never reaches it.
QCSecurity::QCSecurity(QWidget* parent)
    : QDialog(parent), owner(nullptr), ui(new Ui::QCSecurity), eraseButton(nullptr) {
    ui->setupUi(this);
    ui->label->setFont(windowsfonts::BoldDialogFont()); // the form's bold header
    ui->lsecure->setFont(pagebuttons::RowTitleFont());
    eraseButton = ui->btn_Security;
    pagebuttons::DressRowButton(eraseButton);
    UpdatePage();
}

QCSecurity::~QCSecurity() {
    delete ui;
}

void QCSecurity::UpdatePage() {
    const QString name = owner ? owner->GetSelectedDriveName() : QString::fromLatin1(kNoDriveName);
    ui->label->setText(QString::fromLatin1(kHeaderPrefix) + name);
}

void QCSecurity::on_btn_Security_clicked() {
    const int index = owner->GetSelectedDrive();
    if (index == -1)
        owner->ShowNoDriveSelected();
    else
        owner->OnSecureErase(index);
}
