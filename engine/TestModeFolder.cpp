// Test mode's choice of where an image comes from: the user types a server
// folder, or "local" and then picks a package file, which skips the download.
#include "engine/QCDevice.h"

#include "engine/ServerPaths.h"
#include "ui/reports/QCBiosFolderDlg.h"
#include "ui/reports/QCFolderDlg.h"

#include <QFileDialog>

namespace {

// "Local" is therefore taken as a server folder and becomes "Local/".
constexpr char kLocalPackage[] = "local"; // exact, letter case counts

struct FolderAnswer {
    bool cancelled = true;
    QString folder;
};

// Runs the dialog modally and copies its answer out before the dialog is destroyed. The type given
// must have the cancelled and folder members.
template <class Dialog> FolderAnswer AskFolder() {
    Dialog dialog(nullptr);
    dialog.exec();
    return {dialog.cancelled == 1, dialog.folder};
}

} // namespace

// The member pointers let ChooseTestModeFolder fill the right pair of fields and wake the right
// event without a branch for each kind of image.
const QCDevice::TestModeTarget QCDevice::kFirmwareTarget = {
    false,
    &QCDevice::firmwareEntryName,
    &QCDevice::firmwarePackagePath,
    EventFirmwarePackage,
    "Package File",
    "Update Firmware",
    "Restart this operation and select a proper firmware package."};

const QCDevice::TestModeTarget QCDevice::kZentriaTarget = {
    false,
    &QCDevice::zentriaEntryName,
    &QCDevice::zentriaPackagePath,
    EventZentriaPackage,
    "Package File",
    "Update Firmware",
    "Restart this operation and select a proper firmware package."};

const QCDevice::TestModeTarget QCDevice::kBiosTarget = {
    true,
    &QCDevice::biosEntryName,
    &QCDevice::biosPackagePath,
    EventBiosPackage,
    "BIOS Package",
    "Update BIOS",
    "Restart this operation and select a proper BIOS package."};

void QCDevice::SetPackageFilePicker(PackageFilePicker picker) {
    packageFilePicker_ = std::move(picker);
}

QString QCDevice::PickPackageFile(const QString& startDirectory) {
    const QString caption = tr("Open File");
    // A picker that has been set replaces the file dialog entirely; an empty path from either
    // counts as no package chosen.
    if (packageFilePicker_)
        return packageFilePicker_(caption, startDirectory);
    return QFileDialog::getOpenFileName(nullptr, caption, startDirectory, QString());
}

// Returns 1 when the user cancels or picks no file, 0 when a local package was handed to the
// worker, and kGoOnWithServerFolder when the caller has to go on with the folder. Only in that
// last case is *folder written.
int QCDevice::ChooseTestModeFolder(const TestModeTarget& target, const QString& imageName,
                                   QString* folder) {
    const FolderAnswer answer =
        target.biosDialog ? AskFolder<QCBiosFolderDlg>() : AskFolder<QCFolderDlg>();
    if (answer.cancelled)
        return 1;
    // Set for both sources, and before the event is signalled, because the worker reads it on
    // waking. A cancelled dialog leaves the earlier name in place.
    this->*target.entryName = imageName;
    if (answer.folder != QLatin1String(kLocalPackage)) {
        *folder = serverpaths::TypedFolder(answer.folder);
        return kGoOnWithServerFolder;
    }
    const QString path = PickPackageFile(QLatin1String(target.startDirectory));
    // Stored even when empty, so a path from an earlier choice does not survive a cancelled pick.
    this->*target.packagePath = path;
    if (path.isEmpty()) {
        emit infoMessage(target.noPackageTitle, target.noPackageText);
        return 1;
    }
    // The worker reads the entry name and the path after it wakes.
    SetEvent(events[target.packageEvent]);
    return 0;
}
