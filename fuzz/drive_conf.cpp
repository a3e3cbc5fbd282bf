// A drive folder's drive.conf: its text up to the first NUL byte of the
// input; a drive it describes then answers the requests after that byte, so
// the vendor facts it names are read by the commands that use them.
#include "DriveRequests.h"
#include "FuzzInput.h"

#include "platform/Clock.h"
#include "platform/simulated/DriveConf.h"
#include "platform/simulated/SimulatedBackend.h"

#include <cstring>

namespace {
platform::VirtualClock virtualClock;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::installClock(&virtualClock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textBytes = end ? static_cast<size_t>(end - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textBytes);

    simulated::DriveDescription description;
    description.identify = simulated::IdentifyBuilder()
                               .model("KYT FUZZ SSD 128GB")
                               .serial("KYTFUZZ1")
                               .firmware("SV1.10")
                               .sectors(250069680)
                               .build();
    simulated::DriveConfExtras extras;
    std::string error;
    if (!simulated::applyDriveConf(text, description, extras, error))
        return 0;

    simulated::SimulatedBackend backend;
    backend.addDrive(description);
    DWORD openError = 0;
    const std::shared_ptr<platform::Device> drive = backend.open(
        fuzzing::DrivePath(description.driveNumber), GENERIC_READ | GENERIC_WRITE, openError);
    fuzzing::FuzzInput input(data + textBytes, size - textBytes);
    input.Byte(); // the NUL
    if (drive)
        fuzzing::SendRequests(*drive, input);
    virtualClock.clearSleeps();
    return 0;
}
