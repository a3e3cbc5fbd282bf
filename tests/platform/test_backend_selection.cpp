// The choice of back end from RUVADUR_DRIVES. Each test sets the variable
// itself; CTest runs every test in a process of its own.
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Puts back the process-wide state that a selection changes: the installed back end and the
// variable. TearDown runs before the members are destroyed, so `previous` is uninstalled while it
// still exists.
class PlatformBackendSelection : public ::testing::Test {
protected:
    void TearDown() override {
        platform::installBackend(nullptr);
        unsetenv("RUVADUR_DRIVES");
        // Tests that make no folder leave the path empty, and nothing is removed.
        if (!folder.empty())
            fs::remove_all(folder);
    }

    // A folder with one drive described by its IDENTIFY sector alone.
    std::string makeDriveFolder(bool withIdentify) {
        // The process number and the test's name keep tests that run in parallel out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("ruvadur_selection_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder / "drive0");
        if (withIdentify) {
            simulated::Sector identify =
                simulated::IdentifyBuilder().model("SIMDISK 128").sectors(250069680).build();
            // The stream closes at the end of this block, so the sector is on disk before the path
            // is handed to a loader.
            std::ofstream out(folder / "drive0" / "identify.bin", std::ios::binary);
            out.write(reinterpret_cast<const char*>(identify.data()), identify.size());
        }
        return folder.string();
    }

    // Goes through CreateFileA, so it shows that the selected back end is the one the Win32 calls
    // reach. The handle is closed at once.
    static bool opens(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        return true;
    }

    fs::path folder;
    // Installed before a selection; outlives the test body and TearDown.
    simulated::SimulatedBackend previous;
};

TEST_F(PlatformBackendSelection, UnsetGivesTheMachinesOwnDrives) {
    unsetenv("RUVADUR_DRIVES");
    // With another back end in place first, the cast below proves that the selection replaced it.
    platform::installBackend(&previous);
    std::string message = "stale";
    EXPECT_TRUE(platform::selectBackendFromEnvironment(message));
    auto* machine = dynamic_cast<linuxdrives::LinuxBackend*>(&platform::backend());
    ASSERT_NE(machine, nullptr);
    // Empty, or why the drives cannot be opened. No drive is opened here.
    EXPECT_EQ(message, machine->accessMessage());
}

TEST_F(PlatformBackendSelection, SimulatedGivesTheDemoSet) {
    setenv("RUVADUR_DRIVES", "simulated", 1);
    // Starts non-empty to show that a successful selection clears the text.
    std::string message = "stale";
    ASSERT_TRUE(platform::selectBackendFromEnvironment(message));
    EXPECT_EQ(message, "");
    auto* demo = dynamic_cast<simulated::SimulatedBackend*>(&platform::backend());
    ASSERT_NE(demo, nullptr);
    // Without this an empty set would pass, as the loop below would check nothing.
    ASSERT_FALSE(demo->driveNumbers().empty());
    for (int n : demo->driveNumbers())
        EXPECT_TRUE(opens("\\\\.\\PHYSICALDRIVE" + std::to_string(n))) << n;
    EXPECT_FALSE(platform::backend().diskInterfaces().empty());
}

TEST_F(PlatformBackendSelection, FolderGivesOneDrivePerSubfolder) {
    // setenv() copies its value, so the temporary string may go at the end of the line.
    setenv("RUVADUR_DRIVES", makeDriveFolder(true).c_str(), 1);
    std::string message;
    ASSERT_TRUE(platform::selectBackendFromEnvironment(message)) << message;
    auto* loaded = dynamic_cast<simulated::SimulatedBackend*>(&platform::backend());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->driveNumbers(), std::vector<int>{0});
    EXPECT_TRUE(opens("\\\\.\\PHYSICALDRIVE0"));
}

TEST_F(PlatformBackendSelection, BadFolderFailsWithTheLoadersErrorAndKeepsTheBackend) {
    // The drive's subfolder exists but is empty, so the error has to name the file that is missing
    // from it.
    setenv("RUVADUR_DRIVES", makeDriveFolder(false).c_str(), 1);
    platform::installBackend(&previous);
    std::string message;
    EXPECT_FALSE(platform::selectBackendFromEnvironment(message));
    EXPECT_NE(message.find("identify.bin"), std::string::npos) << message;
    // Compares addresses: the very same object must still be installed, not merely one of its
    // type.
    EXPECT_EQ(&platform::backend(), &previous);
}

TEST_F(PlatformBackendSelection, MissingFolderFailsNamingIt) {
    setenv("RUVADUR_DRIVES", "/nonexistent/ruvadur/drives", 1);
    std::string message;
    EXPECT_FALSE(platform::selectBackendFromEnvironment(message));
    EXPECT_NE(message.find("/nonexistent/ruvadur/drives"), std::string::npos) << message;
    // No back end was installed beforehand, so after the failure the empty one must still answer.
    EXPECT_NE(dynamic_cast<platform::EmptyBackend*>(&platform::backend()), nullptr);
}

} // namespace
