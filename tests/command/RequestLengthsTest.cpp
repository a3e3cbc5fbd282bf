// The buffer lengths each command hands to DeviceIoControl, and the paths it
// opens, as a bare probe device sees them.
#include "ProbeBackend.h"
#include "command/DriveCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Runs drive commands against a device that records each request, then compares control codes and
// buffer lengths in the order sent. The base SetUp runs first and the opened paths are cleared
// after it, so a test sees just the opens it causes. Refusing requests is useful here, because it
// pushes the code on to its fallback queries.
class RequestLengthsTest : public ProbeDriveTest<> {
protected:
    void SetUp() override {
        ProbeDriveTest::SetUp();
        backend.opened.clear();
    }
    // A refused request is still recorded, so a failing call can be checked for its lengths.
    void failEverything() {
        backend.device->answer = [](platform::IoRequest&, DWORD& error) {
            error = ERROR_NOT_SUPPORTED;
            return false;
        };
    }
    std::vector<ProbeRequest> seen() const { return backend.device->seen; }
};

void expectRequest(const ProbeRequest& r, DWORD code, DWORD in, DWORD out) {
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.inSize, in);
    EXPECT_EQ(r.outSize, out);
}

TEST_F(RequestLengthsTest, GenericCommands) {
    failEverything(); // lengths only; nothing is handed back
    const uint8_t block[16] = {};
    std::array<uint8_t, 512> buffer{};
    commands.DriveCommandAta(handle, block, 10, 1, buffer.data(), 0);
    commands.DriveCommandAta(handle, block, 10, 1, buffer.data(), 1);
    commands.DriveCommandScsi(handle, block, block, 10, 1, buffer.data(), 0);
    commands.DriveCommandScsi(handle, block, block, 10, 1, buffer.data(), 1);
    const auto r = seen();
    ASSERT_EQ(r.size(), 4u);
    // The headers take 40 bytes for ATA and 44 for SCSI, as in the 32-bit layouts. The 512 data
    // bytes lengthen one side: last argument 0 gives 40 in and 40 + 512 = 552 out, and 1 swaps the
    // two.
    expectRequest(r[0], IOCTL_ATA_PASS_THROUGH, 40, 552);
    expectRequest(r[1], IOCTL_ATA_PASS_THROUGH, 552, 40);
    expectRequest(r[2], IOCTL_SCSI_PASS_THROUGH, 44, 556);
    expectRequest(r[3], IOCTL_SCSI_PASS_THROUGH, 556, 44);
}

TEST_F(RequestLengthsTest, PropertyQueries) {
    failEverything();
    EXPECT_EQ(commands.GetTransport(handle), TransportUnknown);
    const auto r = seen();
    ASSERT_EQ(r.size(), 2u);
    expectRequest(r[0], IOCTL_STORAGE_QUERY_PROPERTY, 12, 16);
    expectRequest(r[1], IOCTL_STORAGE_QUERY_PROPERTY, 12, 64);
}

TEST_F(RequestLengthsTest, DeviceNumberOfTheDrive) {
    // No interfaces listed: the drive's number is asked and nothing found.
    EXPECT_EQ(commands.GetDiskInterface(handle), TransportUnknown);
    const auto r = seen();
    ASSERT_EQ(r.size(), 1u);
    expectRequest(r[0], IOCTL_STORAGE_GET_DEVICE_NUMBER, 0, 12);
}

TEST_F(RequestLengthsTest, GeometryQueries) {
    failEverything();
    uint64_t size = 0;
    // True means failure here; the refused extended query is what brings on the older one.
    EXPECT_TRUE(commands.GetCapacity(handle, &size));
    const auto r = seen();
    ASSERT_EQ(r.size(), 2u);
    expectRequest(r[0], IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, 0, 40);
    expectRequest(r[1], IOCTL_DISK_GET_DRIVE_GEOMETRY, 0, 24);
}

TEST_F(RequestLengthsTest, PrimaryDriveOpensTheSystemVolume) {
    backend.systemDrive = "Z:";
    backend.device->answer = [](platform::IoRequest& request, DWORD&) {
        STORAGE_DEVICE_NUMBER number{FILE_DEVICE_DISK, 4, 1};
        std::memcpy(request.out, &number, sizeof number);
        request.bytesReturned = sizeof number;
        return true;
    };
    int systemDisk = 100;
    // The volume lies on disk 4, so asking about drive 0 is false yet still replaces the preset
    // 100.
    EXPECT_FALSE(commands.DeterminePrimaryDrive(0, &systemDisk));
    EXPECT_EQ(systemDisk, 4);
    EXPECT_TRUE(commands.DeterminePrimaryDrive(4, &systemDisk));
    ASSERT_EQ(backend.opened.size(), 2u);
    EXPECT_EQ(backend.opened[0], "\\\\.\\Z:");
    const auto r = seen();
    ASSERT_EQ(r.size(), 2u);
    expectRequest(r[0], IOCTL_STORAGE_GET_DEVICE_NUMBER, 0, 12);
    // The one handle left is the fixture's own drive.
    EXPECT_EQ(platform::openHandleCount(), 1) << "the volume is closed again";
}

} // namespace
