/*
 * Fills the drive list, reports the chosen row to the main dialog and shows what that dialog
 * answers about the selection. The list position links the two: row i shows records[i], and the
 * handlers pass the row number to owner. ResetPage and ShowDriveDetails work on the same labels,
 * the first emptying values and hiding captions, the second filling and showing them.
 * ShowDriveDetails needs owner to be set.
 */
#include "ui/QCDrives.h"

#include "ui/QCToolboxDlg.h"
#include "ui_QCDrives.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// A Zentria-platform firmware text such as "E12340FF" shows the number its
// characters 5 to 7 give in hexadecimal, in decimal (0 when they do not).
QString ZentriaFirmwareNumber(const QString& firmware) {
    // "E12340FF" gives "0FF", shown as 255. A text shorter than eight characters leaves fewer than
    // three digits and so gives 0.
    const QString digits = firmware.mid(5, 3);
    bool ok = false;
    const int value = digits.size() == 3 ? digits.toInt(&ok, 16) : 0;
    return QString::number(ok ? value : 0, 10);
}

} // namespace

QCDrives::QCDrives(QWidget* parent) : QDialog(parent), owner(nullptr), ui(new Ui::QCDrives) {
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color: white;"));
}

QCDrives::~QCDrives() {
    delete ui;
}

void QCDrives::FillDriveList(const DriveRecord* records, int count) {
    // The refill selects nothing: clear() reports a selection change while
    // the old row is still current, which would select that row of the new
    // table, whatever drive it now lists.
    const QSignalBlocker hold(ui->packageListvalues);
    ui->packageListvalues->clear();
    for (int i = 0; i < count; ++i) {
        // The text carries driveNumber, while a selection goes by position i; the two may differ.
        const QString row = QStringLiteral("Drive") + QString::number(records[i].driveNumber) +
                            QStringLiteral(" - ") + records[i].model;
        ui->packageListvalues->insertItem(i, row);
    }
}

void QCDrives::ResetPage() {
    const QFont captionFont(QStringLiteral("Arial"), 10, QFont::Bold);
    for (QLabel* caption : {ui->lmodel, ui->lcty, ui->lserial, ui->lfirm, ui->lwwn, ui->lBIOSRev})
        caption->setFont(captionFont);
    for (QLabel* value : {ui->lctydata, ui->lfirmdata, ui->lmodeldata, ui->lserialdata,
                          ui->lwwndata, ui->lBIOSRevData})
        value->clear();
    for (QLabel* caption : {ui->lcty, ui->lfirm, ui->lmodel, ui->lserial, ui->lwwn, ui->lBIOSRev})
        caption->hide();
}

void QCDrives::ShowDriveDetails() {
    const int index = owner->GetSelectedDrive();
    const bool hasBios = owner->SelectedDriveHasBios();
    const QString biosVersion = owner->GetSelectedBiosVersion();
    const bool zentria = owner->IsZentriaDrive();
    const QString firmware = owner->GetSelectedFirmware();

    const std::initializer_list<QLabel*> rows = {
        ui->lmodel,    ui->lmodeldata, ui->lcty,        ui->lctydata, ui->lfirm,
        ui->lfirmdata, ui->lserial,    ui->lserialdata, ui->lwwn,     ui->lwwndata};
    // Returning here leaves the old texts in the hidden labels; the next selected drive overwrites
    // them before they are shown.
    if (index == -1) {
        for (QLabel* label : rows)
            label->hide();
        ui->lBIOSRev->hide();
        ui->lBIOSRevData->hide();
        return;
    }

    ui->lmodeldata->setText(owner->GetSelectedModel());
    ui->lctydata->setText(owner->GetSelectedCapacityText());
    ui->lserialdata->setText(owner->GetSelectedSerial());
    const bool zentriaNumber = zentria && firmware.startsWith(QLatin1Char('E'));
    ui->lfirmdata->setText(zentriaNumber ? ZentriaFirmwareNumber(firmware) : firmware);
    ui->lwwndata->setText(owner->GetSelectedWwnText());
    ui->lBIOSRevData->setText(biosVersion);

    for (QLabel* label : rows)
        label->show();
    // The BIOS pair is kept out of rows because it can stay hidden while a drive is selected.
    const bool showBios = hasBios && !biosVersion.isEmpty();
    ui->lBIOSRev->setVisible(showBios);
    ui->lBIOSRevData->setVisible(showBios);
}

void QCDrives::on_packageListvalues_itemSelectionChanged() {
    const int row = ui->packageListvalues->currentRow();
    // currentRow is -1 when the list has no current row, and owner is null until the main dialog
    // sets it; nothing is reported in either case.
    if (row >= 0 && owner)
        owner->OnDriveSelected(row);
}

void QCDrives::on_packageListvalues_itemPressed(QListWidgetItem* item) {
    (void)item;
    // A press on the row already selected changes no selection, so the press itself reports the
    // row again.
    on_packageListvalues_itemSelectionChanged();
}
