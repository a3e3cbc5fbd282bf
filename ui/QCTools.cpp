/*
 * Fills the page header and button states from the main dialog and hands each button click back to
 * it. The constructor runs before owner is set, so its first refresh shows the no-drive header
 * with the BIOS button disabled; owner must be set before a click arrives. The click slots ask for
 * the selection first, and index -1 ends in a notice instead of an action.
 */
#include "ui/QCTools.h"

#include "ui/PageButtons.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"
#include "ui_QCTools.h"

namespace {

const char kHeaderPrefix[] = "Tools  ";
const char kNoDriveName[] = "No Drive Selected";

} // namespace

QCTools::QCTools(QWidget* parent)
    : QDialog(parent), owner(nullptr), ui(new Ui::QCTools), updateButton(nullptr),
      formatButton(nullptr), biosButton(nullptr) {
    // This also connects the on_btn slots by name, so a button and its slot must be renamed
    // together.
    ui->setupUi(this);
    ui->label->setFont(windowsfonts::BoldDialogFont()); // the form's bold header
    for (QLabel* title : {ui->lupd, ui->lfrmt, ui->lBIOS})
        title->setFont(pagebuttons::RowTitleFont());
    updateButton = ui->btnUpdate;
    pagebuttons::DressRowButton(updateButton);
    biosButton = ui->btnBIOS;
    pagebuttons::DressRowButton(biosButton);
    formatButton = ui->btnFormat;
    pagebuttons::DressRowButton(formatButton);
    // With owner still null this gives a valid empty page and hides the format row before the
    // first showing.
    UpdatePage();
}

QCTools::~QCTools() {
    // Frees only the struct of pointers; the widgets are children of the page.
    delete ui;
}

void QCTools::UpdatePage() {
    const QString name = owner ? owner->GetSelectedDriveName() : QString::fromLatin1(kNoDriveName);
    ui->label->setText(QString::fromLatin1(kHeaderPrefix) + name);
    ui->btnBIOS->setEnabled(owner && owner->SelectedDriveHasBios());
    // The format row is never offered.
    ui->btnFormat->hide();
    ui->lfrmt->hide();
    ui->lfrmtDesc->hide();
}

void QCTools::on_btnUpdate_clicked() {
    const int index = owner->GetSelectedDrive();
    if (index == -1) {
        owner->ShowNoDriveSelected();
        return;
    }
    // A Zentria-platform drive takes the Zentria path whatever its platform.
    if (owner->IsZentriaDrive())
        owner->OnUpdateZentriaFirmware(index);
    else if (owner->IsSorvikPlatform())
        owner->OnDownloadFirmware(index);
    else
        owner->SetStatusText(QStringLiteral("Unknown drive controller"));
}

void QCTools::on_btnBIOS_clicked() {
    const int index = owner->GetSelectedDrive();
    if (index == -1)
        owner->ShowNoDriveSelected();
    else
        owner->OnUpdateBios(index);
}

void QCTools::on_btnFormat_clicked() {
    const int index = owner->GetSelectedDrive();
    if (index == -1)
        owner->ShowNoDriveSelected();
    else
        owner->OnFormatDrive(index);
}
