// A PlatformHx drive that carries a BIOS (version 1.0.3, BIOS ID 1021), as
// the BIOS update tests describe it to the simulated drives.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <string>

namespace testdrives {

inline simulated::DriveDescription HxBiosDrive(int number, const std::string& model,
                                               const std::string& serial) {
    simulated::DriveDescription d;
    d.driveNumber = number;
    d.identify = simulated::IdentifyBuilder()
                     .model(model)
                     .serial(serial)
                     .firmware("HE2.10")
                     .sectors(234441648)
                     .build();
    d.capacityBytes = 120034123776ull;
    d.extra["platform"] = "hx";
    d.extra["bios_version"] = "1.0.3";
    d.extra["bios_id"] = "1021";
    return d;
}

} // namespace testdrives
