// The engine's own entry point to the package reader: its device log and
// its status callback.
#include "engine/QCDevice.h"

void QCDevice::ReadPackageEntry(const QString& packagePath, PackageData& pair,
                                const QString& entryName) {
    ::ReadPackageEntry(packagePath, pair, entryName, log,
                       [this](int code, int value) { SendStatus(code, value); });
}
