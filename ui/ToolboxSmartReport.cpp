// The SMART report that follows the engine's SMART-ready status, and the
// IDENTIFY report of the Details page.
#include "engine/QCDevice.h"
#include "ui/QCSmartReadData.h"
#include "ui/QCSmartReadDataHX.h"
#include "ui/QCToolboxDlg.h"
#include "ui/ToolboxState.h"
#include "ui/reports/QCIdentityData.h"

#include <cstdint>

using namespace toolbox;

namespace {

constexpr int kIdentifyWords = 256;

// Each platform has its own report dialog; both are used the same way.
template <class Report> void ShowSmartReport(QCToolboxDlg* owner, const uint8_t* data) {
    Report report(nullptr);
    report.owner = owner;
    report.BuildSmartReport(data);
    report.ShowReport();
    report.exec();
}

} // namespace

// For the drive that is selected when the status arrives.
void QCToolboxDlg::OnShowSmartData() {
    if (selectedDrive < 0 || selectedDrive >= static_cast<int>(uiDriveTable.size()))
        return;
    const uint8_t* data = theDevice->GetSmartData(selectedDrive);
    if (!data)
        return;
    switch (uiDriveTable[static_cast<size_t>(selectedDrive)].platformType) {
    case PlatformHx:
        ShowSmartReport<QCSmartReadDataHX>(this, data);
        break;
    case PlatformSorvik:
        ShowSmartReport<QCSmartReadData>(this, data);
        break;
    default:
        break;
    }
}

// From the engine's own record, not the dialog's copy; the report is not
// written to the device log (its log pointer stays empty).
void QCToolboxDlg::ShowIdentifyData() {
    uint8_t bytes[2 * kIdentifyWords] = {};
    if (theDevice->GetIdentifyData(selectedDrive, bytes) != 0)
        return; // no such record in the engine's table: nothing to report
    uint16_t words[kIdentifyWords];
    for (int i = 0; i < kIdentifyWords; ++i)
        words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    QCIdentityData report(nullptr);
    report.BuildIdentifyReport(words);
    report.ShowReport();
    report.exec();
}
