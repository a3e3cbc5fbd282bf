// The format data of a simulated drive is the drive's own record: a format
// written after the unlock is what every later read returns, through a new
// handle and after a reset (which locks the drive again); the demo's
// Sorvik-platform drives describe their own capacity in it.
#include "test_simulated_fixed_fixture.h"
#include "test_simulated_sct_fixture.h"

using namespace simtest;

namespace {

// The abort bit of the ATA error register. Tests compare the whole error value with it, so another
// error bit set beside it fails them too.
constexpr uint8_t kAbort = 0x04;

class SimulatedFormat : public SimulatedSct {
protected:
    // Reading takes two steps: a key write with function 0 selects the format data, then the
    // answer log returns it. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    Bytes formatData() {
        EXPECT_EQ(writeKey(kFormat, 0).error, 0);
        return answerLog().data;
    }
    // The data read, with the alignment changed, written back (words 0-1
    // are the write's own).
    LogAccess writeAlignment(const Bytes& read, uint16_t alignment) {
        // Dropping words 0-1 moves each offset down by four, so alignment bytes 22-23 of the data
        // land at 18-19 here, low byte first. The data read must therefore hold at least 24 bytes.
        Bytes rest(read.begin() + 4, read.end());
        rest[22 - 4] = static_cast<uint8_t>(alignment);
        rest[23 - 4] = static_cast<uint8_t>(alignment >> 8);
        return writeKey(kFormat, 2, rest);
    }
    void reopen() {
        CloseHandle(h);
        // The closed handle leaves the list, so no stale value stays in it.
        handles.erase(std::remove(handles.begin(), handles.end(), h), handles.end());
        h = openDrive(0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
};

TEST_F(SimulatedFormat, AWrittenAlignmentIsWhatTheDriveReportsFromThenOn) {
    const Bytes before = formatData();
    // Starting from 0 makes the write of 1 a real change.
    ASSERT_EQ(le16(before, 22), 0);
    unlock();
    ASSERT_EQ(writeAlignment(before, 1).error, 0);

    Bytes expected = before;
    expected[22] = 1;
    EXPECT_EQ(formatData(), expected) << "only the alignment changed";

    reopen();
    EXPECT_EQ(formatData(), expected) << "through a new handle";

    // Status 0x50 has bit 0, ERR, clear.
    ASSERT_EQ(sendAtaOut(h, {0, 0, 0, 0, 0, 0, kDeviceReset}, {}, 10).status, 0x50)
        << "the reset signature: ERR clear";
    EXPECT_FALSE(drive->vendorUnlocked());
    EXPECT_EQ(formatData(), expected) << "after a reset";
    // Writing 0 over the stored 1 lets the next read show whether a refused write still changed
    // the data.
    EXPECT_EQ(writeAlignment(expected, 0).error, kAbort) << "locked again";
    EXPECT_EQ(le16(formatData(), 22), 1);
}

TEST_F(SimulatedFormat, ARefusedWriteLeavesTheDataAsItWas) {
    const Bytes before = formatData();
    // No unlock comes before this write, so the drive must refuse it.
    EXPECT_EQ(writeAlignment(before, 7).error, kAbort);
    EXPECT_EQ(formatData(), before);
}

TEST_F(SimulatedFormat, EachWriteReplacesThePrevious) {
    unlock();
    const Bytes before = formatData();
    // 0xFFFF covers both bytes of the field. The closing 0 restores the starting alignment, which
    // the final comparison with the first read depends on.
    for (uint16_t alignment : {1, 8, 0xFFFF, 0}) {
        ASSERT_EQ(writeAlignment(before, alignment).error, 0);
        EXPECT_EQ(le16(formatData(), 22), alignment);
    }
    EXPECT_EQ(formatData(), before);
}

class SimulatedDemoFormat : public SimulatedTest {
protected:
    void SetUp() override {
        SimulatedTest::SetUp();
        demo = simulated::makeDemoSet();
        // Installed after the base SetUp so that openDrive reaches the demo drives. Only a raw
        // pointer is passed; the fixture keeps ownership.
        platform::installBackend(demo.get());
    }
    std::unique_ptr<simulated::SimulatedBackend> demo;
};

TEST_F(SimulatedDemoFormat, SorvikDrivesDescribeTheirOwnCapacity) {
    for (int n : {1, 2}) {
        HANDLE drive = openDrive(n);
        ASSERT_NE(drive, INVALID_HANDLE_VALUE);
        // The key goes out first through log 0xE0, with 0xC003 in word 0, low byte first; the read
        // of log 0xE1 below then fetches its answer.
        Outcome write = sendAtaOut(
            drive, {0xD6, 1, 0xE0, 0x4F, 0xC2, 0, 0xB0},
            [] {
                Bytes key(512, 0);
                key[0] = 0x03;
                key[1] = 0xC0;
                return key;
            }(),
            20);
        ASSERT_EQ(write.error, 0) << n;
        const TaskFile read{0xD5, 1, 0xE1, 0x4F, 0xC2, 0, 0xB0};
        Bytes frame = ataFrame(ataHeader(read, ATA_FLAGS_DATA_IN, 512, 20));
        // One buffer serves as input and output: the 40-byte header goes in, and the 512 data
        // bytes come back behind it.
        ASSERT_TRUE(control(drive, IOCTL_ATA_PASS_THROUGH, frame.data(), 40, frame.data(),
                            static_cast<DWORD>(frame.size()))
                        .ok);
        const Bytes f = slice(frame, 40, 512);
        EXPECT_EQ(le32(f, 12), 3u * 31536000u) << "three years";
        // Widened before multiplying, since a 32-bit product would wrap from 8388608 sectors (4
        // GiB) on.
        EXPECT_EQ(uint64_t(le32(f, 16)) * 512, demo->drive(n)->description().capacityBytes) << n;
        EXPECT_EQ(le16(f, 20), 512);
    }
}

} // namespace
