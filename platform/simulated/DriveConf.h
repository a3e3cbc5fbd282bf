// drive.conf: the key=value facts of a drive in a folder description.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <string>

namespace simulated {

// The scan opens PHYSICALDRIVE0 to PHYSICALDRIVE14: a drive numbered past
// them would load and never be listed.
constexpr int kLastScannedDriveNumber = 14;
// drive.conf keys with this prefix are vendor facts (DriveDescription::extra).
constexpr char kExtraPrefix[] = "extra.";

// Facts of the folder that the description itself does not hold.
struct DriveConfExtras {
    bool numberGiven = false;
    bool capacityGiven = false;
    bool systemVolume = false;
};

// Applies the text of a drive.conf to d. On an error returns false with a
// message that names the field (or the line), without the file name. A
// number given must suit physical_drive; the vendor facts are kept as they
// are, for their reader to check.
bool applyDriveConf(const std::string& text, DriveDescription& d, DriveConfExtras& extras,
                    std::string& error);

} // namespace simulated
