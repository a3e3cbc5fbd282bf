// The drive actions that the Tools and Security pages start: firmware and
// BIOS update, sector-alignment format and secure erase. Each makes the
// dialog's own checks and questions, then hands the work to the engine; a
// declined question ends the action with no request and no status text.
#include "engine/ImageNames.h"
#include "engine/QCDevice.h"
#include "settings/Settings.h"
#include "ui/QCToolboxDlg.h"
#include "ui/SecureEraseWarning.h"
#include "ui/ToolboxBoxes.h"
#include "ui/ToolboxState.h"
#include "ui/ZentriaUpdateQuestions.h"
#include "ui/reports/QCSectorAlignmentDlg.h"

using namespace toolbox;
using toolboxboxes::Ask;
using toolboxboxes::Box;

namespace {

// Only "Win XP OS" asks for a format; "All Other OS" and no choice do not.
constexpr int kNoAlignmentChosen = -1;
constexpr int kAlignmentAllOtherOs = 0;

// The selected record (the callers have checked that there is one).
const DriveRecord* SelectedRecord() {
    if (selectedDrive < 0 || selectedDrive >= static_cast<int>(uiDriveTable.size()))
        return nullptr;
    return &uiDriveTable[static_cast<size_t>(selectedDrive)];
}

QString SelectedConfigId() {
    const DriveRecord* record = SelectedRecord();
    return record ? imagenames::ConfigIdText(*record) : QString();
}

} // namespace

void QCToolboxDlg::ShowNoDriveSelected() {
    Ask(this, Box::NoDriveSelected);
}

void QCToolboxDlg::OnUpdateZentriaFirmware(int driveIndex) {
    if (theDevice->IsBusy())
        return;
    const zentriaquestions::Questions questions =
        zentriaquestions::For(GetSelectedModel(), SelectedConfigId());
    if (questions.dataLoss && !Ask(nullptr, Box::ZentriaDataLoss))
        return;
    if (questions.releaseNotice) {
        OnShowInfoMsg(QString::fromLatin1(toolboxboxes::kReleaseNoticeTitle),
                      QString::fromLatin1(toolboxboxes::kReleaseNotice));
        if (!Ask(nullptr, Box::ZentriaImportantNote))
            return;
    }
    if (theDevice->UpdateZentriaFirmware(driveIndex) == 0)
        SetStatusText(QStringLiteral("Downloading Zentria firmware to the drive"));
}

// DownloadFirmware makes its own busy test.
void QCToolboxDlg::OnDownloadFirmware(int driveIndex) {
    const QString config = SelectedConfigId();
    if (config.isEmpty()) {
        SetStatusText(QStringLiteral("ConfigID not available - Downloading Firmware Failed"));
        return;
    }
    if (theDevice->DownloadFirmware(config, driveIndex) == 0)
        SetStatusText(QStringLiteral("Downloading Firmware"));
}

void QCToolboxDlg::OnUpdateBios(int driveIndex) {
    if (theDevice->IsBusy())
        return;
    const DriveRecord* record = SelectedRecord();
    // Exact: an OUI that differs only in letter case is another maker's.
    if (!record || record->oui != QLatin1String(settings::kMakerOui)) {
        Ask(this, Box::BiosForeignDrive);
        SetStatusText(QStringLiteral("BIOS Update Failed - non KYT drive"));
        return;
    }
    if (theDevice->UpdateBios(driveIndex) == 0)
        SetStatusText(QStringLiteral("Downloading BIOS Code"));
}

void QCToolboxDlg::OnFormatDrive(int driveIndex) {
    QCSectorAlignmentDlg alignment(nullptr);
    ClearStatusText();
    alignment.SetToolbox(this);
    alignment.exec();
    if (alignment.accepted == 1 && alignmentOption != kAlignmentAllOtherOs &&
        alignmentOption != kNoAlignmentChosen)
        theDevice->RequestFormat(driveIndex, alignmentOption);
}

void QCToolboxDlg::OnSecureErase(int driveIndex) {
    const Box reboot = erasewarning::OfThisSystem() == erasewarning::Reboot::Windows7Long
                           ? Box::EraseRebootWindows7
                           : Box::EraseReboot;
    if (!Ask(nullptr, reboot))
        return;
    if (!Ask(nullptr, Box::EraseDataLoss))
        return;
    const bool zentria = IsZentriaDrive();
    if (!zentria && !IsSorvikPlatform()) {
        SetStatusText(QStringLiteral("Unknown drive controller "));
        return;
    }
    // A normal erase with the master password; a Zentria-platform drive gets
    // the variant with the vendor pre-step. The engine reports the outcome.
    theDevice->RequestSecureErase(false, true, driveIndex, zentria);
}

// The report opens when the engine says the data are ready.
void QCToolboxDlg::OnReadSmartData(int driveIndex) {
    theDevice->RequestReadSmart(driveIndex);
}
