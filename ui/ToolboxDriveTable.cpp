// The dialog's copy of the engine's drive table, the selection and the
// questions about the selected drive.
#include "engine/QCDevice.h"
#include "ui/DriveTableCopy.h"
#include "ui/QCDrives.h"
#include "ui/QCToolboxDlg.h"
#include "ui/ToolboxState.h"

#include <cstring>
#include <optional>

using namespace toolbox;

namespace {

const char kNoDriveName[] = "No Drive Selected";
const char kNoDriveText[] = " ";
constexpr int kDieSizeTextBytes = 40;

// Takes a pointer to the member, so the text getters below share one no-selection rule and differ
// only in the field they name.
QString SelectedText(QString DriveRecord::*field) {
    const DriveRecord* record = SelectedRecord();
    return record ? record->*field : QString::fromLatin1(kNoDriveText);
}

bool IsZentriaLetter(char c) {
    return c == 'E' || c == 'H';
}

} // namespace

// The range test runs on every call because selectedDrive can outlast the table it was set for.
// The pointer leads into uiDriveTable and must not be kept across RefreshDriveList.
const DriveRecord* toolbox::SelectedRecord() {
    if (selectedDrive < 0 || selectedDrive >= static_cast<int>(uiDriveTable.size()))
        return nullptr;
    return &uiDriveTable[static_cast<size_t>(selectedDrive)];
}

// One matching sign is enough: firmware starting with "1363", the Hx platform, or a capital E or H
// at the start of the firmware or the config ID. Firmware "E201" matches on any platform, "e201"
// only through another sign.
bool toolbox::IsZentriaRecord(const DriveRecord& record) {
    const QString& firmware = record.firmware;
    if (firmware.size() >= 4 && firmware.left(4) == QLatin1String("1363"))
        return true;
    if (record.platformType == PlatformHx)
        return true;
    if (!firmware.isEmpty() && IsZentriaLetter(firmware.at(0).toLatin1()))
        return true;
    return IsZentriaLetter(record.configId[0]);
}

void QCToolboxDlg::RefreshDriveList() {
    const DriveRecord* selected = SelectedRecord();
    // The identity is copied before the table is replaced, since selected points into the old
    // rows.
    const std::optional<DriveIdentity> chosen =
        selected ? std::optional<DriveIdentity>(DriveIdentity::Of(*selected)) : std::nullopt;
    uiDriveTable = drivetablecopy::Copy(
        [](DriveRecord* out, int* count) { return theDevice->GetDrives(out, count); },
        [this](int count) {
            if (count > 0)
                ClearStatusText();
            else
                SetStatusText(QStringLiteral("No KYT Technology drive found!"));
        });
    // Must follow the new table: the index checks in UpdateDriveInfo and GetDieSizeText rely on
    // it.
    driveCount = static_cast<int>(uiDriveTable.size());
    // The selection stays only on the drive the user chose: a row that now
    // lists another drive, or none, is not selected (the refilled list
    // highlights no row either).
    const DriveRecord* listed = SelectedRecord();
    // The row number alone proves nothing after a scan. If row 1 held drive A and now lists B, the
    // selection is dropped; it is dropped too when A has moved to row 0, as the selection does not
    // follow a drive.
    if (selectedDrive != -1 && (!listed || !chosen || DriveIdentity::Of(*listed) != *chosen)) {
        // Cleared before the page is redrawn, so that questions asked during the redraw get the
        // no-drive answers.
        selectedDrive = -1;
        SetDriveTabsEnabled(false);
        drivesPage->ShowDriveDetails();
    }
    drivesPage->FillDriveList(uiDriveTable.data(), driveCount);
}

void QCToolboxDlg::UpdateDriveInfo(int driveIndex) {
    if (driveIndex < 0 || driveIndex >= driveCount)
        return;
    // Refills the row in place, so a DriveRecord pointer to it stays valid but sees the new
    // contents.
    theDevice->GetDriveInfo(&uiDriveTable[static_cast<size_t>(driveIndex)], driveIndex);
    if (driveIndex == selectedDrive)
        drivesPage->ShowDriveDetails();
}

// The row is stored unchecked; SelectedRecord tests it on each use.
void QCToolboxDlg::OnDriveSelected(int row) {
    selectedDrive = row;
    drivesPage->ShowDriveDetails();
    SetDriveTabsEnabled(true);
}

// Answers -1 for an index outside the table too, not only when nothing was selected.
int QCToolboxDlg::GetSelectedDrive() {
    return SelectedRecord() ? selectedDrive : -1;
}

QString QCToolboxDlg::GetSelectedDriveName() {
    const DriveRecord* record = SelectedRecord();
    return record ? record->displayName : QString::fromLatin1(kNoDriveName);
}

QString QCToolboxDlg::GetSelectedModel() {
    return SelectedText(&DriveRecord::model);
}

QString QCToolboxDlg::GetSelectedWwnText() {
    return SelectedText(&DriveRecord::wwnText);
}

QString QCToolboxDlg::GetSelectedCapacityText() {
    return SelectedText(&DriveRecord::capacityText);
}

QString QCToolboxDlg::GetSelectedSerial() {
    return SelectedText(&DriveRecord::serial);
}

QString QCToolboxDlg::GetSelectedFirmware() {
    return SelectedText(&DriveRecord::firmware);
}

QString QCToolboxDlg::GetSelectedBiosVersion() {
    return SelectedText(&DriveRecord::biosVersion);
}

// With no drive selected this and the two platform questions below answer false.
bool QCToolboxDlg::SelectedDriveHasBios() {
    const DriveRecord* record = SelectedRecord();
    return record && record->hasBios;
}

bool QCToolboxDlg::IsSorvikPlatform() {
    const DriveRecord* record = SelectedRecord();
    return record && record->platformType == PlatformSorvik;
}

bool QCToolboxDlg::IsZentriaDrive() {
    const DriveRecord* record = SelectedRecord();
    return record && IsZentriaRecord(*record);
}

// Asks about a given row, not the selection, and answers an empty text rather than a blank for a
// bad index. strnlen stops at 40 bytes, so a text that fills them without a NUL is still read
// within bounds.
QString QCToolboxDlg::GetDieSizeText(int driveIndex) {
    if (driveIndex < 0 || driveIndex >= driveCount)
        return QString();
    const char* text = uiDriveTable[static_cast<size_t>(driveIndex)].dieSizeText;
    return QString::fromLatin1(text, static_cast<int>(strnlen(text, kDieSizeTextBytes)));
}
