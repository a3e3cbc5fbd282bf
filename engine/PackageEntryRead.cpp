// The engine's own entry point to the package reader: its device log and
// its status callback.
#include "engine/QCDevice.h"

PackageRead QCDevice::ReadPackageEntry(const QString& packagePath, PackageData& pair,
                                       const QString& entryName, uint32_t maxImageBytes) {
    return ::ReadPackageEntry(packagePath, pair, entryName, maxImageBytes, log,
                              [this](int code, int value) { SendStatus(code, value); });
}
