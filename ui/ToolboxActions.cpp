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

#include <optional>

using namespace toolbox;
using toolboxboxes::Ask;
using toolboxboxes::Box;

namespace {

// Only "Win XP OS" asks for a format; "All Other OS" and no choice do not.
constexpr int kNoAlignmentChosen = -1;
constexpr int kAlignmentAllOtherOs = 0;

// The record the user acted on, copied when the button was clicked (the
// callers have checked that a drive is selected): every box that follows
// runs the event loop, and a scan that completes meanwhile replaces the
// dialog's table. The engine is given its identity and refuses the request
// when another drive stands at the index by then.
std::optional<DriveRecord> ClickedRecord() {
    const DriveRecord* record = SelectedRecord();
    return record ? std::optional<DriveRecord>(*record) : std::nullopt;
}

} // namespace

void QCToolboxDlg::ShowNoDriveSelected() {
    Ask(this, Box::NoDriveSelected);
}

void QCToolboxDlg::OnUpdateZentriaFirmware(int driveIndex) {
    if (theDevice->IsBusy())
        return;
    const std::optional<DriveRecord> clicked = ClickedRecord();
    if (!clicked)
        return;
    const zentriaquestions::Questions questions =
        zentriaquestions::For(clicked->model, imagenames::ConfigIdText(*clicked));
    if (questions.dataLoss && !Ask(nullptr, Box::ZentriaDataLoss))
        return;
    if (questions.releaseNotice) {
        OnShowInfoMsg(QString::fromLatin1(toolboxboxes::kReleaseNoticeTitle),
                      QString::fromLatin1(toolboxboxes::kReleaseNotice));
        if (!Ask(nullptr, Box::ZentriaImportantNote))
            return;
    }
    if (theDevice->UpdateZentriaFirmware(driveIndex, DriveIdentity::Of(*clicked)) == 0)
        SetStatusText(QStringLiteral("Downloading Zentria firmware to the drive"));
}

// DownloadFirmware makes its own busy test.
void QCToolboxDlg::OnDownloadFirmware(int driveIndex) {
    const std::optional<DriveRecord> clicked = ClickedRecord();
    const QString config = clicked ? imagenames::ConfigIdText(*clicked) : QString();
    if (config.isEmpty()) {
        SetStatusText(QStringLiteral("ConfigID not available - Downloading Firmware Failed"));
        return;
    }
    if (theDevice->DownloadFirmware(config, driveIndex, DriveIdentity::Of(*clicked)) == 0)
        SetStatusText(QStringLiteral("Downloading Firmware"));
}

void QCToolboxDlg::OnUpdateBios(int driveIndex) {
    if (theDevice->IsBusy())
        return;
    const std::optional<DriveRecord> clicked = ClickedRecord();
    // Exact: an OUI that differs only in letter case is another maker's.
    if (!clicked || clicked->oui != QLatin1String(settings::kMakerOui)) {
        Ask(this, Box::BiosForeignDrive);
        SetStatusText(QStringLiteral("BIOS Update Failed - non KYT drive"));
        return;
    }
    if (theDevice->UpdateBios(driveIndex, DriveIdentity::Of(*clicked)) == 0)
        SetStatusText(QStringLiteral("Downloading BIOS Code"));
}

void QCToolboxDlg::OnFormatDrive(int driveIndex) {
    const std::optional<DriveRecord> clicked = ClickedRecord();
    QCSectorAlignmentDlg alignment(nullptr);
    ClearStatusText();
    alignment.SetToolbox(this);
    alignment.exec();
    if (clicked && alignment.accepted == 1 && alignmentOption != kAlignmentAllOtherOs &&
        alignmentOption != kNoAlignmentChosen)
        theDevice->RequestFormat(driveIndex, alignmentOption, DriveIdentity::Of(*clicked));
}

void QCToolboxDlg::OnSecureErase(int driveIndex) {
    const std::optional<DriveRecord> clicked = ClickedRecord();
    if (!clicked)
        return;
    const Box reboot = erasewarning::OfThisSystem() == erasewarning::Reboot::Windows7Long
                           ? Box::EraseRebootWindows7
                           : Box::EraseReboot;
    if (!Ask(nullptr, reboot))
        return;
    if (!Ask(nullptr, Box::EraseDataLoss))
        return;
    // The platform of the drive the user confirmed, not of whatever the
    // table lists at its row now.
    const bool zentria = IsZentriaRecord(*clicked);
    if (!zentria && clicked->platformType != PlatformSorvik) {
        SetStatusText(QStringLiteral("Unknown drive controller "));
        return;
    }
    // A normal erase with the master password; a Zentria-platform drive gets
    // the variant with the vendor pre-step. The engine reports the outcome.
    theDevice->RequestSecureErase(false, true, driveIndex, zentria, DriveIdentity::Of(*clicked));
}

// The report opens when the engine says the data are ready.
void QCToolboxDlg::OnReadSmartData(int driveIndex) {
    theDevice->RequestReadSmart(driveIndex);
}
