// The firmware update of a Zentria-platform drive from a local package
// (test mode): the named entry is the image.
#include "engine/PackageReader.h"
#include "engine/QCDevice.h"
#include "engine/UpdateZentria.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace zentria;

namespace {

struct FreeEntry {
    void operator()(uint8_t* data) const { std::free(data); }
};
using EntryData = std::unique_ptr<uint8_t, FreeEntry>;

} // namespace

void QCDevice::UpdateZentriaFromPackage() {
    // Nothing goes to a drive that is not the one the request was made for.
    DriveRecord record;
    if (!CheckRequestedDrive(kPackageStep.name, &record)) {
        SendStatus(StatusFirmwareFailed);
        busy = false;
        return;
    }
    {
        const bool boot = record.isBootDrive;
        if (boot) {
            emit infoMessage(kMessageTitle, kBootDriveText);
            SendStatus(StatusFirmwareFailed);
        }
        PackageData pair; // null and 0 until the read fills it
        // An image larger than the working copy is not read: its size alone
        // refuses it.
        const PackageRead read =
            ReadPackageEntry(zentriaPackagePath, pair, zentriaEntryName, kWorkingCopyBytes);
        const EntryData entry(pair.data);
        const ImageFault size = CheckSize(pair.size);
        if (boot || read == PackageRead::Failed) {
            SendStatus(StatusFirmwareFailed);
        } else if (size != ImageFault::Fits) {
            RefuseImage(*this, kPackageStep, size);
        } else {
            Buffers buffers(record.transport);
            if (!buffers) {
                SendStatus(StatusFirmwareFailed);
            } else {
                std::memcpy(buffers.working.data(), entry.get(), pair.size);
                SendImage(*this, kPackageStep, record, buffers, pair.size);
            }
        }
    } // every buffer is freed here
    busy = false;
}
