// The simulated drives decoding what arrives: pass-through frames of both
// kinds (the ATA task file, the SAT command block), the storage queries, and
// whatever else a caller sends, on each drive of the demo set.
#include "DriveRequests.h"
#include "FuzzInput.h"

#include "platform/Clock.h"
#include "platform/simulated/SimulatedBackend.h"

namespace {
platform::VirtualClock virtualClock;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::installClock(&virtualClock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput input(data, size);
    // A fresh set each time: an input's requests meet the drive's state as
    // they left it, never another input's.
    std::unique_ptr<simulated::SimulatedBackend> set = simulated::makeDemoSet();
    const std::vector<int> numbers = set->driveNumbers();
    if (numbers.empty())
        return 0;
    const int number = numbers[input.Byte() % numbers.size()];
    DWORD error = 0;
    const std::shared_ptr<platform::Device> drive =
        set->open(fuzzing::DrivePath(number), GENERIC_READ | GENERIC_WRITE, error);
    if (drive)
        fuzzing::SendRequests(*drive, input);
    virtualClock.clearSleeps();
    return 0;
}
