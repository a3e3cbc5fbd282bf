// Chooses the process's back end from RUVADUR_DRIVES.
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/simulated/SimulatedBackend.h"

#include <cstdlib>

namespace platform {
namespace {
constexpr const char* kVariable = "RUVADUR_DRIVES";
constexpr const char* kDemoSet = "simulated";
} // namespace

bool selectBackendFromEnvironment(std::string& message) {
    message.clear();
    const char* value = std::getenv(kVariable);
    if (!value || !*value) {
        // The machine's own drives. Without the rights raw access needs the
        // program still runs: it lists no drive, and says why.
        auto machine = std::make_unique<linuxdrives::LinuxBackend>();
        message = machine->accessMessage();
        installOwnedBackend(std::move(machine));
        return true;
    }
    std::string choice = value;
    if (choice == kDemoSet) {
        installOwnedBackend(simulated::makeDemoSet());
        return true;
    }
    std::string error;
    std::unique_ptr<simulated::SimulatedBackend> loaded = simulated::loadFromFolder(choice, error);
    if (!loaded) {
        // The loader's error names the folder, the file and the field.
        message = "RUVADUR_DRIVES: cannot load the simulated drives: " +
                  (error.empty() ? choice + ": no drives could be read" : error);
        return false;
    }
    installOwnedBackend(std::move(loaded));
    return true;
}

} // namespace platform
