// The engine's status codes as the main dialog handles them: a status-line
// text, the drive list refresh, or the SMART report. Codes not in the table
// (the log, start and wait codes among them) change nothing.
#include "engine/EngineStatus.h"
#include "ui/QCToolboxDlg.h"
#include "ui/StatusHandOver.h"

namespace {

enum class StatusAction {
    ShowText,      // the status line shows text
    ShowValue,     // the status line shows text with the value in place of %d
    ClearText,     // the status line is emptied
    RefreshDrives, // the dialog's drive table and the list are rebuilt
    EmitSendData,  // the SMART report follows through sendData()
};

struct StatusHandling {
    int code;
    StatusAction action;
    const char* text;
};

constexpr StatusHandling kStatusTable[] = {
    {StatusMicrocodeReadError, StatusAction::ShowText, "Error Reading microcode file"},
    {StatusDriveOpenFailed, StatusAction::ShowText, "Open Drive failed"},
    {StatusScanComplete, StatusAction::RefreshDrives, nullptr},
    {StatusSmartDataReady, StatusAction::EmitSendData, nullptr},
    {StatusFirmwareFailed, StatusAction::ShowText, "Download Firmware Failed"},
    {StatusFirmwareComplete, StatusAction::ShowText, "Download Firmware Complete"},
    {StatusFirmwareProgress, StatusAction::ShowValue, "Downloading....  %d Sectors"},
    {StatusFormatFailed, StatusAction::ShowText, "Set LBA offset failed"},
    {StatusFormatComplete, StatusAction::ShowText, "Set LBA offset complete"},
    {StatusEraseFailed, StatusAction::ShowText, "Secure Erase failed"},
    {StatusEraseComplete, StatusAction::ShowText, "Secure Erase complete"},
    {StatusErasing, StatusAction::ShowText, "Performing Secure Erase"},
    {StatusScanningDrives, StatusAction::ShowText, "Scanning for Drives"},
    {StatusClear, StatusAction::ClearText, nullptr},
    {StatusBiosFailed, StatusAction::ShowText, "Download BIOS Failed"},
    {StatusBiosComplete, StatusAction::ShowText, "Download BIOS Complete"},
    {StatusBuildingMappingTable, StatusAction::ShowText,
     "Building new mapping table which may take up to 2 minutes, please wait "},
};

const StatusHandling* FindHandling(int code) {
    for (const StatusHandling& entry : kStatusTable)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace

void QCToolboxDlg::OnEngineStatus(void* owner, int code, int value) {
    auto* dialog = static_cast<QCToolboxDlg*>(owner);
    if (statushandover::OnGuiThread()) {
        dialog->HandleEngineStatus(code, value);
        return;
    }
    // From the worker: nothing of the dialog is touched here.
    statushandover::Post(dialog,
                         [dialog, code, value] { dialog->HandleEngineStatus(code, value); });
}

void QCToolboxDlg::HandleEngineStatus(int code, int value) {
    const StatusHandling* handling = FindHandling(code);
    if (!handling)
        return;
    switch (handling->action) {
    case StatusAction::ShowText:
        SetStatusText(QString::fromLatin1(handling->text));
        break;
    case StatusAction::ShowValue:
        SetStatusText(QString::asprintf(handling->text, value));
        break;
    case StatusAction::ClearText:
        ClearStatusText();
        break;
    case StatusAction::RefreshDrives:
        RefreshDriveList();
        break;
    case StatusAction::EmitSendData:
        emit sendData();
        break;
    }
}
