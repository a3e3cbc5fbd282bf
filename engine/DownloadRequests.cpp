// The three requests that start an update from the firmware server, and
// their request steps: the checks in order, the image's name and folder, and
// the start of its download (or, in test mode, a local package instead).
#include "engine/QCDevice.h"

#include "engine/ImageNames.h"
#include "engine/ServerPaths.h"
#include "settings/Settings.h"

using namespace imagenames;

namespace {

// The two revisions gate differently, and only for configuration ids that begin with '2': a drive
// before 2.02 is refused, while one from 2.02 up to but not including 2.06 goes on but gets its
// image from the 2.06 folder.
constexpr char kFirmwareGateRevision[] = "2.02";
constexpr char kFirmware206Revision[] = "2.06";

// Looks at the first character only; an empty id gives false, so neither revision gate applies to
// it.
bool StartsWithGeneration2(const QString& configId) {
    return configId.startsWith('2');
}

} // namespace

// True means refuse. The requests call this first and return -1 on it, before they change a
// member. The drive check comes first, so the network message appears only when that check has
// passed.
bool QCDevice::RefusesDownloadRequest() {
    if (RefusesDriveRequest())
        return true;
    if (!internetAvailable) {
        emit infoMessage("Network Error", "Internet connection not available!");
        return true;
    }
    return false;
}

// Takes the drive now at the index as the one meant. A caller holding an identity from earlier
// passes it to the overload below, which checks it.
int QCDevice::DownloadFirmware(QString configId, int driveIndex) {
    return DownloadFirmware(configId, driveIndex, IdentityAt(driveIndex));
}

int QCDevice::DownloadFirmware(QString configId, int driveIndex, const DriveIdentity& drive) {
    if (RefusesDownloadRequest())
        return -1;
    // The argument serves only as the image's name, which RequestFirmwareDownload reads back from
    // this member. The revision gates use the id from the drive's record instead.
    requestedFirmwareName = configId;
    currentDrive = driveIndex;
    // The gates, the image's name and the step's drive: one record, taken
    // with the identity check.
    DriveRecord record;
    if (!TakeRequestedDrive(driveIndex, drive, "DownloadFirmware", &record)) {
        SendStatus(StatusFirmwareFailed);
        return 1;
    }
    if (record.oui != QLatin1String(settings::kMakerOui)) {
        emit infoMessage("OUID Error", "Firmware update is not supported on a non KYT drive!");
        SendStatus(StatusFirmwareFailed);
        return 1;
    }
    const QString configText = ConfigIdText(record);
    if (StartsWithGeneration2(configText) &&
        RevisionOrdersBefore(record.firmware, kFirmwareGateRevision)) {
        emit infoMessage("Firmware Error",
                         "Firmware update is not supported on firmware previous to 2.02!");
        SendStatus(StatusFirmwareFailed);
        return 1;
    }
    // Set only once the gates have passed, so the returns above have nothing to undo. On 0 it
    // stays set, because the download goes on after this call returns.
    busy = true;
    const int r = RequestFirmwareDownload(configText, driveIndex, record);
    if (r != 0) {
        SendStatus(StatusFirmwareFailed);
        busy = false;
    }
    return r;
}

int QCDevice::RequestFirmwareDownload(QString configId, int driveIndex, const DriveRecord& record) {
    const QString name = requestedFirmwareName;
    currentDrive = driveIndex;
    QString folder = QLatin1String(kReleaseFolder);
    if (testMode) {
        // Any result but kGoOnWithServerFolder ends the step without a server download and becomes
        // its return value: the caller takes 0 as started and anything else as failed.
        const int chosen = ChooseTestModeFolder(kFirmwareTarget, name, &folder);
        if (chosen != kGoOnWithServerFolder)
            return chosen;
    }
    QString url = serverpaths::DownloadUrl(ServerBase(), folder, name);
    if (StartsWithGeneration2(configId) &&
        RevisionOrdersBefore(record.firmware, kFirmware206Revision)) {
        emit infoMessage("Update Firmware",
                         "Current firmware version needs to be updated to 2.06 first.\r\nAfter "
                         "this update, please update firmware again to get latest version.");
        log.Write("Current firmware version should be updated to 2.06 first\r\n");
        // Also in place of a folder typed in test mode.
        url = serverpaths::DownloadUrl(ServerBase(), QLatin1String(kFirmware206Folder), name);
    }
    // Returns before the image has arrived; the kind later selects the worker event that takes it.
    StartDownload(url, DownloadKind::Firmware);
    return 0;
}

int QCDevice::UpdateZentriaFirmware(int driveIndex) {
    return UpdateZentriaFirmware(driveIndex, IdentityAt(driveIndex));
}

int QCDevice::UpdateZentriaFirmware(int driveIndex, const DriveIdentity& drive) {
    if (RefusesDownloadRequest())
        return -1;
    currentDrive = driveIndex;
    DriveRecord record;
    if (!TakeRequestedDrive(driveIndex, drive, "UpdateZentriaFirmware", &record)) {
        SendStatus(StatusFirmwareFailed);
        return 1;
    }
    busy = true;
    // Any nonzero result, including one from the test-mode choice, is reported as 1 here, whereas
    // DownloadFirmware passes its step's value on.
    if (RequestZentriaDownload(record) == 0)
        return 0;
    SendStatus(StatusFirmwareFailed);
    busy = false;
    return 1;
}

int QCDevice::RequestZentriaDownload(const DriveRecord& record) {
    const QString name = ZentriaImageName(record);
    // Starts empty, unlike the other two steps' folder, so in test mode ChooseTestModeFolder has
    // to supply it.
    QString folder;
    if (testMode) {
        const int chosen = ChooseTestModeFolder(kZentriaTarget, name, &folder);
        if (chosen != kGoOnWithServerFolder)
            return chosen;
    } else {
        folder = ZentriaFolder(record);
    }
    StartDownload(serverpaths::DownloadUrl(ServerBase(), folder, name), DownloadKind::Zentria);
    return 0;
}

int QCDevice::UpdateBios(int driveIndex) {
    return UpdateBios(driveIndex, IdentityAt(driveIndex));
}

int QCDevice::UpdateBios(int driveIndex, const DriveIdentity& drive) {
    if (RefusesDownloadRequest())
        return -1;
    currentDrive = driveIndex;
    DriveRecord record;
    if (!TakeRequestedDrive(driveIndex, drive, "UpdateBios", &record)) {
        SendStatus(StatusBiosFailed);
        return 1;
    }
    busy = true;
    // Set before the download starts, because DownloadedEventFor looks at this flag before the
    // kind.
    biosDownloadPending = true;
    if (RequestBiosDownload(record) == 0)
        return 0;
    SendStatus(StatusBiosFailed);
    busy = false;
    // Must be cleared on failure: left set, it would route the next firmware image to
    // EventBiosDownloaded, even with DownloadKind::Firmware.
    biosDownloadPending = false;
    return 1;
}

int QCDevice::RequestBiosDownload(const DriveRecord& record) {
    // An empty name asks for the folder itself; the answer is judged like any other.
    const QString name = BiosImageName(record);
    QString folder = QLatin1String(kReleaseFolder);
    if (testMode) {
        const int chosen = ChooseTestModeFolder(kBiosTarget, name, &folder);
        if (chosen != kGoOnWithServerFolder)
            return chosen;
    }
    StartDownload(serverpaths::DownloadUrl(ServerBase(), folder, name), DownloadKind::Bios);
    return 0;
}
