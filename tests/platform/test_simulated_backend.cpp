// The simulated back end: which paths open which devices, the system volume,
// the disk interfaces, removal, the environment.
#include "test_simulated_fixture.h"

using namespace simtest;

namespace {

// Checks how a simulated back end maps device paths to devices when code calls Windows functions
// such as CreateFile and DeviceIoControl. Drives 0 and 3 are added before each test, and the gap
// between them gives the tests a number that does not exist. A test typically opens a path and
// asks the handle for its device number, which tells which disk was reached. Others change the set
// of drives, interfaces or the system volume and check that old handles fail and new paths follow
// the change. The last ones cover the record of requests, which drives and back end keep
// separately.
class SimulatedPaths : public SimulatedTest {
protected:
    void SetUp() override {
        SimulatedTest::SetUp();
        backend.addDrive(sampleDrive(0));
        backend.addDrive(sampleDrive(3));
    }
    // Asks the device behind a handle for its disk number. error is overwritten on every call, so
    // it can be checked whether or not the query worked.
    DWORD deviceNumber(HANDLE h, DWORD& error) {
        STORAGE_DEVICE_NUMBER n{};
        Answer a = control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n));
        error = a.error;
        // The zeroed structure would read as disk 0 after a failure, so a failed query returns
        // 0xFFFFFFFF instead.
        return a.ok ? n.DeviceNumber : 0xFFFFFFFFu;
    }
    // Cuts each UTF-16 unit down to one char, which is right for ASCII text such as the interface
    // paths compared here.
    std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
};

// The path is matched without regard to case.
TEST_F(SimulatedPaths, PhysicalDrivePathsOpenTheirDrive) {
    EXPECT_NE(open("\\\\.\\PHYSICALDRIVE0"), INVALID_HANDLE_VALUE);
    EXPECT_NE(open("\\\\.\\PhysicalDrive3"), INVALID_HANDLE_VALUE);
    EXPECT_NE(open("\\\\.\\physicaldrive3"), INVALID_HANDLE_VALUE);
}

TEST_F(SimulatedPaths, UnknownPathsAreNotFound) {
    // Drive 3 exists, yet PHYSICALDRIVE03 must not reach it: a leading zero is not accepted, nor
    // is a missing number or trailing text. C: fails because no system volume has been set, and
    // the last path lacks the device prefix.
    for (const char* path :
         {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE03", "\\\\.\\PHYSICALDRIVE",
          "\\\\.\\PHYSICALDRIVE0x", "\\\\.\\D:", "\\\\.\\C:", "PHYSICALDRIVE0"}) {
        // Clears the error left by the previous path, so that each pass checks the code set by its
        // own open.
        SetLastError(0);
        EXPECT_EQ(open(path), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;
    }
}

TEST_F(SimulatedPaths, SystemVolumeAnswersItsDisksNumber) {
    // Ties the volume to disk 3 rather than 0, so that a default of zero cannot pass for the right
    // answer.
    backend.setSystemVolumeDrive(3);
    HANDLE v = open("\\\\.\\c:");
    ASSERT_NE(v, INVALID_HANDLE_VALUE);
    STORAGE_DEVICE_NUMBER n{};
    Answer a = control(v, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(n.DeviceNumber, 3u);
    EXPECT_EQ(n.DeviceType, FILE_DEVICE_DISK);
    EXPECT_NE(n.PartitionNumber, 0u) << "a volume is a partition";
    // Recorded by the back end, not by a drive.
    EXPECT_EQ(backend.requests().back().path, "\\\\.\\c:");
    EXPECT_TRUE(backend.drive(3)->requests().empty());
    // 24 bytes is the size of DISK_GEOMETRY, so the query is refused for its control code and not
    // for a short buffer. The volume answers the device number but not the geometry.
    BYTE g[24];
    EXPECT_EQ(control(v, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, g, 24).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

// The system drive setting decides both which letter opens the volume and what the SystemDrive
// variable says. After the change to E:, the default letter C: no longer opens.
TEST_F(SimulatedPaths, SystemDriveValueNamesTheVolume) {
    backend.setSystemVolumeDrive(0);
    backend.setSystemDrive("E:");
    EXPECT_EQ(open("\\\\.\\C:"), INVALID_HANDLE_VALUE);
    EXPECT_NE(open("\\\\.\\E:"), INVALID_HANDLE_VALUE);
    char buffer[50] = {};
    // On success the function returns the length without the terminating null, so "E:" gives 2.
    EXPECT_EQ(GetEnvironmentVariableA("SystemDrive", buffer, sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "E:");
}

TEST_F(SimulatedPaths, EnvironmentSuppliesSystemDriveOnly) {
    std::string value;
    EXPECT_TRUE(backend.environment("SystemDrive", value));
    EXPECT_EQ(value, "C:");
    // Variable names are matched without regard to case, as on Windows.
    EXPECT_TRUE(backend.environment("SYSTEMDRIVE", value));
    EXPECT_FALSE(backend.environment("PATH", value));
    backend.setSystemDrive("");
    EXPECT_FALSE(backend.environment("SystemDrive", value));
}

TEST_F(SimulatedPaths, NoSystemVolumeByDefault) {
    EXPECT_EQ(open("\\\\.\\C:"), INVALID_HANDLE_VALUE);
    backend.setSystemVolumeDrive(0);
    EXPECT_NE(open("\\\\.\\C:"), INVALID_HANDLE_VALUE);
    // A drive number of -1 takes the system volume away again.
    backend.setSystemVolumeDrive(-1);
    EXPECT_EQ(open("\\\\.\\C:"), INVALID_HANDLE_VALUE);
}

TEST_F(SimulatedPaths, DiskInterfacesListDrivesThenExtras) {
    simulated::DriveDescription hidden = sampleDrive(5);
    hidden.hasDiskInterface = false;
    backend.addDrive(hidden);
    backend.addDiskInterface(u"Other SCSI Disk Device", 9);
    backend.addDiskInterface(u"", -1, false);
    std::vector<platform::DiskInterface> list = backend.diskInterfaces();
    // Drives 0 and 3 come first, then the two extras in the order they were added. Drive 5 is left
    // out because it has no disk interface.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(narrow(list[0].devicePath), simulated::SimulatedBackend::diskInterfacePath(0));
    EXPECT_EQ(list[0].friendlyName, u"SIM TEST DRIVE ATA Device");
    EXPECT_EQ(narrow(list[1].devicePath), simulated::SimulatedBackend::diskInterfacePath(3));
    EXPECT_EQ(list[2].friendlyName, u"Other SCSI Disk Device");
    EXPECT_FALSE(list[3].hasFriendlyName);
    backend.clearExtraInterfaces();
    // Clearing removes the extras only; the interfaces of drives 0 and 3 remain.
    EXPECT_EQ(backend.diskInterfaces().size(), 2u);
}

TEST_F(SimulatedPaths, InterfacePathOpensTheSameDisk) {
    const std::string path = simulated::SimulatedBackend::diskInterfacePath(3);
    // The drive number is written as six digits near the end of the path, so 3 becomes 000003.
    EXPECT_EQ(path, "\\\\?\\scsi#disk&ven_kyt&prod_sim#4&1a2b3c&0&000003#"
                    "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}");
    std::string upper = path;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    HANDLE h = open(upper);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    EXPECT_EQ(deviceNumber(h, error), 3u);
    // The record keeps the path as the caller wrote it, here in upper case, and not the form the
    // back end generates.
    EXPECT_EQ(backend.drive(3)->requests().back().path, upper);
}

TEST_F(SimulatedPaths, InterfaceOpensThroughSetupApiAndCreateFileW) {
    backend.addDiskInterface(u"Extra", 12);
    // Index 2 is the extra interface, since the two drives come first. It answers with number 12
    // by itself, although no drive 12 was added.
    std::vector<platform::DiskInterface> list = backend.diskInterfaces();
    HANDLE h =
        CreateFileW(list[2].devicePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle comes from CreateFileW and not from the open helper, so the test has to add it to
    // the list itself.
    handles.push_back(h);
    DWORD error = 0;
    EXPECT_EQ(deviceNumber(h, error), 12u);
}

// An interface with the number -1 can still be opened; it is the device number query that fails.
// Code that lists disks must therefore cope with an error after a successful open.
TEST_F(SimulatedPaths, ExtraInterfaceWithoutNumberFailsTheQuery) {
    backend.addDiskInterface(u"Broken", -1);
    HANDLE h = CreateFileW(backend.diskInterfaces()[2].devicePath.c_str(), GENERIC_READ, 3, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    handles.push_back(h);
    DWORD error = 0;
    deviceNumber(h, error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST_F(SimulatedPaths, DriveWithoutInterfaceHasNoInterfacePath) {
    simulated::DriveDescription hidden = sampleDrive(5);
    hidden.hasDiskInterface = false;
    backend.addDrive(hidden);
    // The path is computed from the number alone, so it can be formed for a drive that has no
    // interface, but it opens nothing.
    EXPECT_EQ(open(simulated::SimulatedBackend::diskInterfacePath(5)), INVALID_HANDLE_VALUE);
}

TEST_F(SimulatedPaths, RemovedDriveFailsItsOpenHandlesAndNoLongerOpens) {
    HANDLE h = openDrive(3);
    HANDLE i = open(simulated::SimulatedBackend::diskInterfacePath(3));
    // Fetched before the removal, because backend.drive(3) returns null afterwards. The object
    // itself remains usable through this pointer, as the next check shows.
    simulated::SimulatedDrive* drive = backend.drive(3);
    backend.removeDrive(3);
    EXPECT_TRUE(drive->removed());
    EXPECT_EQ(backend.drive(3), nullptr);
    EXPECT_EQ(backend.driveNumbers(), std::vector<int>{0});
    DWORD error = 0;
    deviceNumber(h, error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    // Both handles fail, whichever path they were opened by, because they lead to the same removed
    // drive.
    deviceNumber(i, error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(openDrive(3), INVALID_HANDLE_VALUE);
    EXPECT_EQ(backend.diskInterfaces().size(), 1u);
    EXPECT_TRUE(CloseHandle(h));
    // The test has closed this handle itself, so the list must not keep it.
    handles.erase(std::find(handles.begin(), handles.end(), h));
}

// A handle stays bound to the drive it was opened on, not to the number. The old handle reports a
// disconnected device even though a drive 0 exists again, and only a new open reaches the
// replacement.
TEST_F(SimulatedPaths, AddingADriveAgainReplacesIt) {
    HANDLE old = openDrive(0);
    simulated::DriveDescription d = sampleDrive(0);
    d.capacityBytes = 1000204886016ull;
    backend.addDrive(d);
    DWORD error = 0;
    deviceNumber(old, error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(backend.drive(0)->description().capacityBytes, 1000204886016ull);
    EXPECT_EQ(deviceNumber(openDrive(0), error), 0u);
}

// Interface paths are looked up, not searched: what was removed or cleared
// no longer opens, what was added again opens the new drive, and a path one
// character off opens nothing.
TEST_F(SimulatedPaths, InterfacePathsFollowTheDrivesAndExtrasOfTheMoment) {
    backend.addDiskInterface(u"Extra", 12);
    const std::string extra = narrow(backend.diskInterfaces()[2].devicePath);
    const std::string three = simulated::SimulatedBackend::diskInterfacePath(3);
    std::string offByOne = three;
    // The last character of the path is the closing brace, so size() - 2 is the final hex digit,
    // changed here from b to c.
    offByOne[offByOne.size() - 2] = 'c';
    EXPECT_EQ(open(offByOne), INVALID_HANDLE_VALUE);
    // Dropping only the closing brace must fail too: a prefix of a valid path is no match.
    EXPECT_EQ(open(three.substr(0, three.size() - 1)), INVALID_HANDLE_VALUE);

    backend.removeDrive(3);
    backend.clearExtraInterfaces();
    EXPECT_EQ(open(three), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(extra), INVALID_HANDLE_VALUE);

    simulated::DriveDescription again = sampleDrive(3);
    again.capacityBytes = 1000204886016ull;
    // The new drive has the same number and hence the same interface path, so three must open it
    // and the request must appear in its record.
    backend.addDrive(again);
    HANDLE h = open(three);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    EXPECT_EQ(deviceNumber(h, error), 3u);
    EXPECT_EQ(backend.drive(3)->requests().back().path, three);
}

// A drive without a physical path is reached by its interface alone.
TEST_F(SimulatedPaths, ADriveWithoutAPhysicalPathOpensOnlyByItsInterface) {
    simulated::DriveDescription d = sampleDrive(40);
    d.hasPhysicalDrivePath = false;
    backend.addDrive(d);
    // Only the PHYSICALDRIVE path is withheld; the interface path opens, and the drive still
    // reports its number 40.
    EXPECT_EQ(openDrive(40), INVALID_HANDLE_VALUE);
    HANDLE h = open(simulated::SimulatedBackend::diskInterfacePath(40));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    EXPECT_EQ(deviceNumber(h, error), 40u);
}

TEST_F(SimulatedPaths, InternetFlagIsTheBackEndsOwn) {
    DWORD flags = 0;
    EXPECT_FALSE(InternetGetConnectedState(&flags, 0));
    backend.setInternetConnected(true);
    EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
}

TEST_F(SimulatedPaths, HandlesAreClosedAgain) {
    // Other handles may be open already, so the test compares with this starting count and not
    // with zero.
    const int before = platform::openHandleCount();
    HANDLE h =
        CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::openHandleCount(), before + 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(platform::openHandleCount(), before);
}

TEST_F(SimulatedPaths, RecordIsSafeFromSeveralThreads) {
    HANDLE h = openDrive(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread has its own result structure and byte count, so the shared parts are the
            // handle and the record behind it.
            for (int i = 0; i < 50; ++i) {
                STORAGE_DEVICE_NUMBER n{};
                DWORD returned = 0;
                DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n),
                                &returned, nullptr);
            }
        });
    // The threads hold references to locals of this test, so they must end before it returns, and
    // the counts below are final only after the join.
    for (std::thread& t : threads)
        t.join();
    // Four threads with 50 queries each make 200. The drive and the back end keep their own
    // records, so a lost entry in either one would show.
    EXPECT_EQ(backend.drive(0)->requests().size(), 200u);
    EXPECT_EQ(backend.requests().size(), 200u);
}

// Recording is the test's to ask for: a back end made without it keeps
// nothing, one switched on records its drives (those added later too) and
// its other devices, and switching it off drops the record. Reading a record
// that is not kept stops the process, so that no test takes an empty record
// for "nothing was sent".
TEST_F(SimulatedPaths, RequestsAreRecordedOnlyWhileATestAsksForIt) {
    simulated::SimulatedBackend quiet;
    quiet.addDrive(sampleDrive(0));
    quiet.setSystemVolumeDrive(0);
    // From here on the Windows calls reach quiet and not the fixture's back end.
    platform::installBackend(&quiet);
    // Sends one query to the device at a path. A failed ASSERT inside a lambda leaves only the
    // lambda, so the test itself would go on.
    auto ask = [this](const std::string& path) {
        HANDLE h = open(path);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        STORAGE_DEVICE_NUMBER n{};
        EXPECT_TRUE(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n)).ok);
    };
    ask(drivePath(0));
    ask("\\\\.\\C:");
    EXPECT_FALSE(quiet.recording());
    EXPECT_EQ(quiet.requestCount(), 0u);
    EXPECT_EQ(quiet.drive(0)->requestCount(), 0u);
    // The threadsafe style starts the test program afresh for each death check and runs this test
    // up to that statement, which avoids forking a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(quiet.requests(), "not kept");
    EXPECT_DEATH(quiet.drive(0)->requests(), "not kept");

    quiet.setRecording(true);
    quiet.addDrive(sampleDrive(1));
    ask(drivePath(0));
    ask(drivePath(1));
    ask("\\\\.\\C:");
    // Two drives and the volume make 3; the two requests sent before recording was switched on are
    // not added afterwards. The volume query is counted by the back end alone, so drive 0 has one
    // entry although the volume lies on it.
    EXPECT_EQ(quiet.requestCount(), 3u);
    EXPECT_EQ(quiet.drive(0)->requests().size(), 1u);
    EXPECT_EQ(quiet.drive(1)->requests().size(), 1u);

    // Switching off empties the records of the drives as well as that of the back end.
    // requestCount can still be read then, whereas requests would end the process.
    quiet.setRecording(false);
    EXPECT_EQ(quiet.requestCount(), 0u);
    EXPECT_EQ(quiet.drive(1)->requestCount(), 0u);
    // quiet is a local object, so the fixture's back end has to be installed again before quiet is
    // destroyed at the end of the test.
    platform::installBackend(&backend);
}

} // namespace
