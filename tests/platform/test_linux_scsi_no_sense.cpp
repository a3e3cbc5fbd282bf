// The SCSI frame of the machine's-own-drives back end when the kernel
// answers CHECK CONDITION without a single sense byte (a translator that
// reports the status alone): the frame comes back with the status, no sense
// and its sense area untouched, and nothing is copied from the empty sense.
// The fuzz target linux_passthrough found this case.
#include "test_linux_fixture.h"

#include <algorithm>

using namespace linuxtest;

namespace {

constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);
constexpr ULONG kSenseRoom = 32;
const Bytes kIdentifyCdb = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0};

TEST_F(LinuxTest, CheckConditionWithoutSenseBytesReturnsNoSense) {
    DiskLayout d;
    d.name = "sda";
    d.hostPath = sasPath(0);
    tree.addDisk(d);
    HANDLE drive = openDrive(0);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);

    for (unsigned short driver : {0, 0x08}) {
        SCOPED_TRACE(driver);
        SgAnswer answer;
        answer.status = kCheckCondition;
        answer.driver = driver;
        fake.answers.push_back(answer); // sense left empty

        Bytes frame(kHeader + 512 + kSenseRoom, 0xEE);
        SCSI_PASS_THROUGH h{};
        h.Length = kHeader;
        h.CdbLength = static_cast<UCHAR>(kIdentifyCdb.size());
        h.DataIn = SCSI_IOCTL_DATA_IN;
        h.DataTransferLength = 512;
        h.TimeOutValue = 10;
        h.DataBufferOffset = kHeader;
        h.SenseInfoLength = kSenseRoom;
        h.SenseInfoOffset = kHeader + 512;
        std::memcpy(h.Cdb, kIdentifyCdb.data(), kIdentifyCdb.size());
        std::memcpy(frame.data(), &h, kHeader);

        const Answer a = control(drive, IOCTL_SCSI_PASS_THROUGH, frame.data(), kHeader,
                                 frame.data(), static_cast<DWORD>(frame.size()));
        ASSERT_TRUE(a.ok) << a.error;
        SCSI_PASS_THROUGH back;
        std::memcpy(&back, frame.data(), kHeader);
        EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
        EXPECT_EQ(back.SenseInfoLength, 0);
        EXPECT_TRUE(std::all_of(frame.end() - kSenseRoom, frame.end(), [](uint8_t b) {
            return b == 0xEE;
        })) << "the sense area is left as it was";
        EXPECT_LE(a.returned, kHeader + 512);
    }
}

} // namespace
