/*
 * Sets up the page's rows and turns clicks into calls on the main dialog, which does the reading
 * and showing. The page keeps no drive state: the header and the handlers ask owner for the
 * current selection each time they run. owner is null during construction and must be set before a
 * click is handled, because only UpdatePage checks it for null.
 */
#include "ui/QCDetails.h"

#include "ui/PageButtons.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"
#include "ui_QCDetails.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

const char kHeaderPrefix[] = "Details  ";
const char kNoDriveName[] = "No Drive Selected";
const char kDieSizeTitle[] = "KYTToolbox";

} // namespace

QCDetails::QCDetails(QWidget* parent)
    : QDialog(parent), identityButton(nullptr), smartButton(nullptr), dieSizeButton(nullptr),
      owner(nullptr), dieSizeLabel(nullptr), dieSizeHintLabel(nullptr), ui(new Ui::QCDetails) {
    ui->setupUi(this);
    ui->label->setFont(windowsfonts::BoldDialogFont()); // the form's bold header
    ui->lidty->setFont(pagebuttons::RowTitleFont());
    ui->lsmart->setFont(pagebuttons::RowTitleFont());
    identityButton = ui->btn_Identity;
    pagebuttons::DressRowButton(identityButton);
    smartButton = ui->btn_Smart;
    pagebuttons::DressRowButton(smartButton);

    // Being children of the dialog, this button and the two labels below are deleted with it, so
    // the destructor has nothing to do for them.
    dieSizeButton = new QPushButton(this);
    dieSizeButton->setGeometry(5, 179, 34, 34);
    pagebuttons::DressRowButton(dieSizeButton);
    dieSizeButton->hide();

    dieSizeLabel = new QLabel(this);
    dieSizeLabel->setGeometry(50, 180, 100, 13);
    dieSizeLabel->setFont(pagebuttons::RowTitleFont());
    dieSizeLabel->setText(QStringLiteral("Die Size"));
    dieSizeLabel->setVisible(true);
    dieSizeHintLabel = new QLabel(this);
    dieSizeHintLabel->setGeometry(60, 200, 130, 13);
    dieSizeHintLabel->setFont(QFont(QStringLiteral("MS Shell Dlg2"), 8, QFont::Normal));
    dieSizeHintLabel->setText(QStringLiteral("Display Flash Die Size"));
    dieSizeHintLabel->setVisible(true);

    // owner is still null here, so the header becomes "Details  No Drive Selected"; the call also
    // hides the two labels made visible above.
    UpdatePage();
    // The button has no object name: connecting by name cannot reach it.
    connect(dieSizeButton, &QPushButton::clicked, this, &QCDetails::on_btndiesize_clicked);
}

QCDetails::~QCDetails() {
    delete ui;
}

void QCDetails::UpdatePage() {
    const QString name = owner ? owner->GetSelectedDriveName() : QString::fromLatin1(kNoDriveName);
    ui->label->setText(QString::fromLatin1(kHeaderPrefix) + name);
    dieSizeHintLabel->hide();
    dieSizeButton->hide();
    dieSizeLabel->hide();
}

// Unreachable for the user (its button is never shown); without a selection
// the main dialog answers the empty text, which the box then shows.
void QCDetails::on_btndiesize_clicked() {
    const int index = owner->GetSelectedDrive();
    const QString text = owner->GetDieSizeText(index).trimmed();
    QMessageBox::information(this, QString::fromLatin1(kDieSizeTitle), text, QMessageBox::Ok,
                             QMessageBox::NoButton);
}

void QCDetails::on_btn_Smart_clicked() {
    const int index = owner->GetSelectedDrive();
    // An index of -1 means no selection; 0 is a valid index and goes on to the read.
    if (index == -1)
        owner->ShowNoDriveSelected();
    else
        owner->OnReadSmartData(index);
}

void QCDetails::on_btn_Identity_clicked() {
    // The index serves only as the selection check here: ShowIdentifyData takes none, whereas
    // OnReadSmartData is told which drive to read.
    const int index = owner->GetSelectedDrive();
    if (index == -1)
        owner->ShowNoDriveSelected();
    else
        owner->ShowIdentifyData();
}
