// The device paths of the simulated set: the parsing and comparing of
// DevicePathNames.h, and the interface paths of the simulated disks.
#pragma once

#include "platform/DevicePathNames.h"

#include <string>

namespace simulated {

using devicepaths::isVolumePath;
using devicepaths::pathKey;
using devicepaths::pathsEqual;
using devicepaths::physicalDriveNumber;
using devicepaths::toUtf16;

std::string driveInterfacePath(int driveNumber);
std::string extraInterfacePath(int index);

} // namespace simulated
