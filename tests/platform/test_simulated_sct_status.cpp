// The SCT status log of a simulated drive (SMART READ LOG E0h): its format
// version, the device state that stays busy for a set number of reads, and
// the codes of the last action.
#include "test_simulated_sct_fixture.h"

using namespace simtest;

namespace {

constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kStatusFailed = 0x41; // DRDY | ERR: aborted
constexpr int kDeviceState = 10;
constexpr uint8_t kSctRunning = 5;

TEST_F(SimulatedSct, StatusOfAnIdleDriveIsVersion3AndReady) {
    LogAccess s = status();
    ASSERT_TRUE(s.answer.ok) << s.answer.error;
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(s.status, 0x50);
    EXPECT_EQ(le16(s.data, 0), 3);      // format version
    EXPECT_EQ(s.data[kDeviceState], 0); // ready
    EXPECT_EQ(le16(s.data, 16), 0);     // no action yet
    EXPECT_EQ(le16(s.data, 14), 0);     // extended status
}

TEST_F(SimulatedSct, StatusNamesTheLastActionAndItsFunction) {
    ASSERT_EQ(writeKey(kFormat, 0).error, 0);
    LogAccess s = status();
    EXPECT_EQ(s.data[16], 0x03);
    EXPECT_EQ(s.data[17], 0xC0);
    EXPECT_EQ(le16(s.data, 18), 0);
    EXPECT_EQ(le16(s.data, 14), 0);
    // A refused action is named as well, with a nonzero extended status.
    ASSERT_EQ(writeKey(kFormat, 2).error, kAbort);
    s = status();
    EXPECT_EQ(le16(s.data, 16), kFormat);
    EXPECT_EQ(le16(s.data, 18), 2);
    EXPECT_NE(le16(s.data, 14), 0);
}

TEST_F(SimulatedSct, AnOlderDriveReportsItsOwnFormatVersion) {
    simulated::DriveDescription d = vendorDrive(1);
    d.extra["sct_status_version"] = "2";
    addAndOpen(d);
    EXPECT_EQ(le16(status().data, 0), 2);
}

// IDENTIFY word 206 bit 0 clear: no SCT command transport. Such a drive
// (QEMU's disks among them) aborts the SCT logs, read and write alike.
TEST_F(SimulatedSct, ADriveWithoutTheTransportAbortsItsLogs) {
    simulated::DriveDescription d = vendorDrive(1);
    d.identify[206 * 2] &= static_cast<uint8_t>(~0x01);
    addAndOpen(d);
    const LogAccess s = status();
    ASSERT_TRUE(s.answer.ok) << s.answer.error;
    EXPECT_EQ(s.error, kAbort);
    EXPECT_EQ(s.status, kStatusFailed);
    const LogAccess w = writeKey(kFormat, 0);
    EXPECT_EQ(w.error, kAbort);
    EXPECT_EQ(w.status, kStatusFailed);
}

class SctBusy : public SimulatedSct {
protected:
    std::vector<int> states(int reads) {
        std::vector<int> s;
        for (int i = 0; i < reads; ++i) {
            LogAccess a = status();
            EXPECT_EQ(a.error, 0);
            EXPECT_EQ(le16(a.data, 0), 3);
            s.push_back(a.data[kDeviceState]);
        }
        return s;
    }
};

TEST_F(SctBusy, BusyForTheSetNumberOfReadsThenReady) {
    drive->setSctBusyPolls(3);
    EXPECT_EQ(states(5), (std::vector<int>{kSctRunning, kSctRunning, kSctRunning, 0, 0}));
}

TEST_F(SctBusy, EveryAcceptedActionMakesTheDriveBusyAgain) {
    drive->setSctBusyPolls(2);
    EXPECT_EQ(states(3), (std::vector<int>{kSctRunning, kSctRunning, 0}));
    ASSERT_EQ(writeKey(kDiagInfo, 0).error, 0);
    EXPECT_EQ(states(3), (std::vector<int>{kSctRunning, kSctRunning, 0}));
    // Reading the answer is not an action.
    ASSERT_EQ(answerLog().error, 0);
    EXPECT_EQ(states(1), (std::vector<int>{0}));
    // A refused action leaves the drive idle.
    ASSERT_EQ(writeKey(kFormat, 2).error, kAbort);
    EXPECT_EQ(states(1), (std::vector<int>{0}));
}

TEST_F(SctBusy, WhileBusyTheExtendedStatusSaysSo) {
    drive->setSctBusyPolls(1);
    EXPECT_EQ(le16(status().data, 14), 0xFFFF);
    EXPECT_EQ(le16(status().data, 14), 0);
}

TEST_F(SctBusy, TheDescriptionSetsTheBusyReadsOfEachAction) {
    simulated::DriveDescription d = vendorDrive(1);
    d.extra["sct_busy_polls"] = "2";
    addAndOpen(d);
    // Idle after power-on; busy after an action.
    EXPECT_EQ(states(1), (std::vector<int>{0}));
    ASSERT_EQ(writeKey(kFlashId, 0).error, 0);
    EXPECT_EQ(states(3), (std::vector<int>{kSctRunning, kSctRunning, 0}));
}

TEST_F(SctBusy, ZeroBusyReadsMeansReadyAtOnce) {
    drive->setSctBusyPolls(0);
    ASSERT_EQ(writeKey(kDiagInfo, 0).error, 0);
    EXPECT_EQ(states(1), (std::vector<int>{0}));
}

struct MalformedRead {
    const char* name;
    TaskFile task;
};

class SctStatusRefused : public SimulatedSct,
                         public ::testing::WithParamInterface<MalformedRead> {};

TEST_P(SctStatusRefused, IsAborted) {
    const MalformedRead& c = GetParam();
    Bytes frame = ataFrame(ataHeader(c.task, ATA_FLAGS_DATA_IN, 512));
    Answer a = control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), sizeof(ATA_PASS_THROUGH_EX),
                       frame.data(), static_cast<DWORD>(frame.size()));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskError], kAbort);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], kStatusFailed);
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SctStatusRefused,
    ::testing::Values(
        MalformedRead{"NoSmartSignature", {kSmartReadLog, 1, kStatusLog, 0x00, 0x00, 0, kSmart}},
        MalformedRead{"TwoSectors",
                      {kSmartReadLog, 2, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}},
        MalformedRead{"AnotherLog",
                      {kSmartReadLog, 1, 0x80, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}}),
    [](const ::testing::TestParamInfo<MalformedRead>& i) { return std::string(i.param.name); });

TEST_F(SimulatedSct, StatusReadsThroughSatPassThroughToo) {
    Bytes cdb = sat16(kPioInByte1, kPioInByte2,
                      {kSmartReadLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart});
    Bytes frame = scsiFrame(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    Answer a = control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), sizeof(SCSI_PASS_THROUGH),
                       frame.data(), static_cast<DWORD>(frame.size()));
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(le16(frame, 44), 3);
}

} // namespace
