// Chooses the process's back end from RUVADUR_DRIVES.
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/simulated/SimulatedBackend.h"

#include <cstdlib>
#include <string>
#include <vector>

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
    // A drive whose description is bad is left out, with its error; the
    // program starts with the drives that loaded.
    std::vector<std::string> errors;
    std::unique_ptr<simulated::SimulatedBackend> loaded =
        simulated::loadGoodDrivesFromFolder(choice, errors);
    std::string joined;
    for (const std::string& error : errors)
        joined += (joined.empty() ? "" : "; ") + error;
    if (!loaded) {
        // The loader's error names the folder, the file and the field.
        message = "RUVADUR_DRIVES: cannot load the simulated drives: " +
                  (joined.empty() ? choice + ": no drives could be read" : joined);
        return false;
    }
    if (!joined.empty())
        message = "RUVADUR_DRIVES: drives left out: " + joined;
    installOwnedBackend(std::move(loaded));
    return true;
}

} // namespace platform
