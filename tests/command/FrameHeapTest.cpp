// Each generic command builds its frame in the process heap of the platform
// layer and gives it back on every path. A probe device sees the heap while
// the request is under way.
#include "ProbeBackend.h"
#include "command/DriveCommands.h"
#include "log/DeviceLog.h"
#include "platform/DriveBackend.h"
#include "platform/Heap.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// The ATA Status of a completed command (DRDY | DSC).
constexpr uint8_t kAtaCompleted = 0x50;

// The drive's answer: the given SCSI status, or the given ATA Status with a
// clear Error register.
void answerWithStatus(ProbeDevice& device, uint8_t scsiStatus, DWORD failWith,
                      uint8_t ataStatus = kAtaCompleted) {
    device.answer = [scsiStatus, failWith, ataStatus](platform::IoRequest& request, DWORD& error) {
        if (failWith != 0) {
            error = failWith;
            return false;
        }
        if (request.code == IOCTL_SCSI_PASS_THROUGH && request.outSize >= 44)
            request.out[2] = scsiStatus;
        if (request.code == IOCTL_ATA_PASS_THROUGH && request.outSize >= 40) {
            request.out[32] = 0;
            request.out[38] = ataStatus;
        }
        request.bytesReturned = request.outSize;
        return true;
    };
}

struct HeapCase {
    bool scsi;
    uint8_t direction;
    DWORD failWith;
    uint8_t status; // the SCSI status, or the ATA Status (0: a completed command)
    double result;
};

using FrameHeapTest = ProbeDriveTest<::testing::TestWithParam<HeapCase>>;

TEST_P(FrameHeapTest, OneFrameDuringTheCallNoneAfter) {
    const HeapCase& c = GetParam();
    if (c.scsi)
        answerWithStatus(*backend.device, c.status, c.failWith);
    else
        answerWithStatus(*backend.device, 0, c.failWith, c.status ? c.status : kAtaCompleted);
    const uint8_t block[16] = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0};
    std::array<uint8_t, 512> buffer{};
    buffer.fill(0xEE);

    const int before = platform::liveHeapAllocations();
    const double result =
        c.scsi ? commands.DriveCommandScsi(handle, block, block, 10, 1, buffer.data(), c.direction)
               : commands.DriveCommandAta(handle, block, 10, 1, buffer.data(), c.direction);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(backend.device->liveDuringCall, before + 1);
    EXPECT_EQ(platform::liveHeapAllocations(), before);
    if (result != 0 && c.direction == 0) {
        for (uint8_t b : buffer)
            ASSERT_EQ(b, 0xEE);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FrameHeapTest,
    ::testing::Values(HeapCase{false, 0, 0, 0, 0}, HeapCase{false, 0, 1117, 0, 1117},
                      HeapCase{false, 0, 0, 0x41, 1}, // an aborted read
                      HeapCase{false, 1, 0, 0, 0}, HeapCase{false, 1, 31, 0, 31},
                      HeapCase{true, 0, 0, 0, 0}, HeapCase{true, 0, 1117, 0, 1117},
                      HeapCase{true, 0, 0, SCSISTAT_BUSY, 1}, HeapCase{true, 1, 0, 0, 0},
                      HeapCase{true, 1, 0, SCSISTAT_CHECK_CONDITION, 1},
                      HeapCase{true, 1, 5, 0, 5}));

// Any status but GOOD is a refusal, with its own line in base 15.
TEST(ScsiStatusLine, BusyIsWrittenInBase15) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProbeBackend backend;
    answerWithStatus(*backend.device, 0x18, 0); // RESERVATION CONFLICT: 24 = 19 in base 15
    platform::installBackend(&backend);
    HANDLE handle =
        CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DeviceLog log;
    log.enabled = 1;
    log.file.setFileName(dir.filePath("log"));
    DriveCommands commands;
    commands.log = &log;
    const uint8_t block[16] = {0x85};
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(commands.DriveCommandScsi(handle, block, block, 10, 1, buffer.data(), 0), 1);
    CloseHandle(handle);
    platform::installBackend(nullptr);
    log.Close();
    QFile f(dir.filePath("log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("DriveCommand ERROR scsi status19\r\n"));
}

} // namespace
