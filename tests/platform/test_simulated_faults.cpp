// Faults on demand: each kind, in each transport, matched and counted.
#include "test_simulated_fixed_fixture.h"

using namespace simtest;

namespace {

// The fields run feature, count, LBA low, mid, high, device, command.
const TaskFile kIdentifyTask{0, 1, 0, 0, 0, 0, kIdentify};
// SMART commands must carry their fixed signature in LBA mid and high, besides the subcommand in
// the feature field.
const TaskFile kSmartReadTask{kSmartReadData, 1, 0, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};

// Sends the same task file as an ATA frame or wrapped in a SCSI command, so a test can hold one
// fault against both transports. Both helpers rebuild the caller's frame from scratch, and after
// the call it holds the returned header and data.
class SimulatedFaults : public SampleDriveTest {
protected:
    Answer ataRead(const TaskFile& t, Bytes& frame, ULONG timeout = 10) {
        frame = ataFrame(ataHeader(t, ATA_FLAGS_DATA_IN, 512, timeout));
        // The 40-byte header goes in; header and sector come back, 40 + 512 = 552 bytes.
        return control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), 40, frame.data(), 552);
    }
    Answer satRead(const TaskFile& t, Bytes& frame, ULONG timeout = 100) {
        SCSI_PASS_THROUGH hdr =
            scsiHeader(sat16(kPioInByte1, kPioInByte2, t), SCSI_IOCTL_DATA_IN, 512, timeout);
        // Room for sense data follows the sector: 44 + 512 = 556. The frame is sized for it and
        // the whole frame is offered as output, so that a CHECK CONDITION can bring its sense
        // bytes back.
        hdr.SenseInfoLength = 32;
        hdr.SenseInfoOffset = 556;
        frame = scsiFrame(hdr, 512 + 32);
        return control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), 44, frame.data(),
                       static_cast<DWORD>(frame.size()));
    }
};

// A count of -1 keeps the fault active without limit, a positive count is the number of requests
// it hits, and 0 makes it hit none.
simulated::Fault fault(simulated::Fault::Kind kind, int remaining = -1) {
    simulated::Fault f;
    f.kind = kind;
    f.remaining = remaining;
    return f;
}

// A feature of -1 matches any feature. The control code and SCSI opcode keep their defaults, so
// the match applies to the command in ATA and SCSI frames alike.
simulated::FaultMatch onCommand(int command, int feature = -1) {
    simulated::FaultMatch m;
    m.ataCommand = command;
    m.ataFeature = feature;
    return m;
}

TEST_F(SimulatedFaults, FailRequestGivesTheWindowsErrorInBothTransports) {
    simulated::Fault f = fault(simulated::Fault::FailRequest);
    f.windowsError = ERROR_CRC;
    drive->addFault(onCommand(kIdentify), f);
    Bytes frame;
    Answer a = ataRead(kIdentifyTask, frame);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_CRC));
    // The data area stays zero, so a failed request hands over no identify data.
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0));
    a = satRead(kIdentifyTask, frame);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_CRC));
    // The drive's request log records the injected failure too, with the same error the caller
    // saw.
    EXPECT_EQ(drive->requests().back().error, static_cast<DWORD>(ERROR_CRC));
    EXPECT_FALSE(drive->requests().back().succeeded);
}

TEST_F(SimulatedFaults, ErrorRegisterOnAnAtaFrameComesBackInTheTaskFile) {
    simulated::Fault f = fault(simulated::Fault::ErrorRegister);
    f.errorRegister = 0x10; // IDNF
    drive->addFault(onCommand(kSmart, kSmartReadData), f);
    Bytes frame;
    // The request itself succeeds. The failure shows only in the returned task file, so a caller
    // that looks at the return value alone would miss it.
    ASSERT_TRUE(ataRead(kSmartReadTask, frame).ok);
    ATA_PASS_THROUGH_EX back = headerOf(frame);
    EXPECT_EQ(back.CurrentTaskFile[TaskError], 0x10);
    // DRDY (40h) with ERR (01h).
    EXPECT_EQ(back.CurrentTaskFile[TaskStatus], 0x41);
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0));
}

TEST_F(SimulatedFaults, ErrorRegisterOnAScsiFrameIsCheckConditionWithTheRegister) {
    simulated::Fault f = fault(simulated::Fault::ErrorRegister);
    f.errorRegister = 0x40; // UNC
    drive->addFault(onCommand(kIdentify), f);
    Bytes frame;
    // Here too DeviceIoControl succeeds, and the failure is in ScsiStatus and the sense data.
    ASSERT_TRUE(satRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    // Descriptor-format sense: 72h, then key 0Bh (aborted command). The ATA status return
    // descriptor, code 09h, starts at byte 8 and is 14 bytes long, so Error is at 8 + 3 = 11,
    // Status at 8 + 13 = 21, and 22 bytes cover it all.
    const Bytes sense = slice(frame, 556, 22);
    EXPECT_EQ(sense[0], 0x72);
    EXPECT_EQ(sense[1], 0x0B);
    EXPECT_EQ(sense[8], 0x09);
    EXPECT_EQ(sense[11], 0x40); // Error
    EXPECT_EQ(sense[21], 0x41); // Status: DRDY | ERR
}

TEST_F(SimulatedFaults, GarbageReplacesTheDataInBothTransports) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::Garbage));
    Bytes frame;
    ASSERT_TRUE(ataRead(kIdentifyTask, frame).ok);
    const Bytes ata = slice(frame, 40, 512);
    // Status reports success, so only the content tells that something is wrong. It must differ
    // from the real sector and from an untouched buffer.
    EXPECT_NE(ata, sectorBytes(drive->description().identify));
    EXPECT_NE(ata, Bytes(512, 0));
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x50);
    ASSERT_TRUE(satRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(slice(frame, 44, 512), ata) << "the same fixed pattern";
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
}

TEST_F(SimulatedFaults, ErrorRegisterAndGarbageHitUnknownCommandsToo) {
    // SMART WRITE LOG of one sector to log address E0h.
    const TaskFile writeLog{0xD6, 1, 0xE0, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};
    simulated::Fault f = fault(simulated::Fault::ErrorRegister, 1);
    f.errorRegister = 0x51;
    drive->addFault(onCommand(kSmart, 0xD6), f);
    Bytes frame = ataFrame(ataHeader(writeLog, ATA_FLAGS_DATA_OUT, 512));
    // For data out the sizes swap: header and sector go in, 552 bytes, and only the 40-byte header
    // comes back.
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), 552, frame.data(), 40).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskError], 0x51);

    // A vendor FEh read with a feature no simulated drive knows (04h is the
    // Zentria-platform revision read).
    drive->addFault(onCommand(0xFE), fault(simulated::Fault::Garbage, 1));
    ASSERT_TRUE(ataRead({0x7F, 0, 0, 0, 0, 0, 0xFE}, frame).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x50);
    EXPECT_NE(slice(frame, 40, 512), Bytes(512, 0));
    // The single hit was used up by the read before, so the drive now answers for itself and
    // aborts the command.
    ASSERT_TRUE(ataRead({0x7F, 0, 0, 0, 0, 0, 0xFE}, frame).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x41) << "unknown without the fault";
}

// A read that moves fewer bytes than asked: the command completes, the
// header says how many bytes moved, and only those are the drive's.
class SimulatedShortTransfer : public SimulatedFaults,
                               public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SimulatedShortTransfer, TheHeaderCountsWhatMovedInEveryFrame) {
    const uint32_t asked = GetParam();
    // A fault may ask for more than the sector holds: 4096 still moves 512, and the header must
    // never report more than was there.
    const size_t moved = std::min<size_t>(asked, 512);
    simulated::Fault f = fault(simulated::Fault::ShortTransfer);
    f.transferBytes = asked;
    drive->addFault(onCommand(kIdentify), f);
    Bytes expected = sectorBytes(drive->description().identify);
    // In the buffered frames the part that did not move reads as zero: with 511 only the last byte
    // is cleared, with 0 the whole sector.
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(moved), expected.end(), 0);

    Bytes frame;
    ASSERT_TRUE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(headerOf(frame).DataTransferLength, moved);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x50) << "the command completed";
    EXPECT_EQ(slice(frame, 40, 512), expected);

    ASSERT_TRUE(satRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(scsiHeaderOf(frame).DataTransferLength, moved);
    EXPECT_EQ(slice(frame, 44, 512), expected);

    // The direct form writes only what moved into the caller's buffer.
    Bytes expectedDirect(512, 0x3C);
    // With a length of 1, byte 0 comes from the drive and the other 511 keep the 3Ch fill. A
    // nonzero fill is needed to tell bytes left alone from bytes overwritten with zeros.
    std::copy_n(expected.begin(), moved, expectedDirect.begin());
    Bytes data(512, 0x3C);
    ATA_PASS_THROUGH_DIRECT d = directHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, data);
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).ok);
    EXPECT_EQ(d.DataTransferLength, moved);
    EXPECT_EQ(data, expectedDirect);
}

// Nothing, one byte, one byte short, the exact sector, and more than a sector.
INSTANTIATE_TEST_SUITE_P(Lengths, SimulatedShortTransfer,
                         ::testing::Values(0u, 1u, 511u, 512u, 4096u));

TEST_F(SimulatedFaults, ShortTransferLeavesOtherCommandsAlone) {
    simulated::Fault f = fault(simulated::Fault::ShortTransfer);
    f.transferBytes = 0;
    // An empty match fits every request, so the download below does meet the fault and is spared
    // only because it sends data instead of reading it.
    drive->addFault({}, f);
    // A data-out command sends its sector as ever: the first segment of a
    // microcode download, which a Zentria-platform drive takes.
    simulated::DriveDescription zentria = sampleDrive(1);
    zentria.extra["platform"] = "zentria";
    backend.addDrive(zentria).addFault({}, f);
    HANDLE z = openDrive(1);
    ASSERT_NE(z, INVALID_HANDLE_VALUE);
    // Feature 03h with block offset 0 and a count of 1, which agrees with the 512 bytes sent.
    const TaskFile downloadSegment{0x03, 1, 0, 0, 0, 0, kDownloadMicrocode};
    const Outcome sent = sendAtaOut(z, downloadSegment, Bytes(512, 0), 10);
    // Closed before the assertions, since a failed ASSERT returns from the test at once.
    CloseHandle(z);
    ASSERT_TRUE(sent.answer.ok);
    EXPECT_EQ(sent.status, 0x50) << "the drive took the segment";
    EXPECT_EQ(sent.transferred, 512u);
    // Without the fault a read moves its whole sector, and says so.
    drive->clearFaults();
    Bytes frame;
    ASSERT_TRUE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(headerOf(frame).DataTransferLength, 512u);
    EXPECT_EQ(slice(frame, 40, 512), sectorBytes(drive->description().identify));
}

TEST_F(SimulatedFaults, TimeoutWaitsTheFramesTimeOutAndFails) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::Timeout));
    Bytes frame;
    Answer a = ataRead(kIdentifyTask, frame, 7);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    a = satRead(kIdentifyTask, frame, 100);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    // Frames give their time-out in seconds and the clock is asked to sleep in milliseconds: 7
    // becomes 7000 and 100 becomes 100000.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{7000, 100000}));
}

// The count belongs to the fault and not to a transport: the ATA read takes the first hit, the
// SCSI read the second, and the third request gets the real sector.
TEST_F(SimulatedFaults, RemainingCountDecrementsAndThenTheDriveRecovers) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::FailRequest, 2));
    Bytes frame;
    EXPECT_FALSE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_FALSE(satRead(kIdentifyTask, frame).ok);
    EXPECT_TRUE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(slice(frame, 40, 512), sectorBytes(drive->description().identify));
}

TEST_F(SimulatedFaults, ZeroRemainingNeverHits) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::FailRequest, 0));
    Bytes frame;
    EXPECT_TRUE(ataRead(kIdentifyTask, frame).ok);
}

TEST_F(SimulatedFaults, FaultsMatchOnlyTheirCommandAndFeature) {
    // The SMART read shares the command but not the feature, and IDENTIFY shares neither, so both
    // must pass.
    drive->addFault(onCommand(kSmart, 0xD5), fault(simulated::Fault::FailRequest));
    Bytes frame;
    EXPECT_TRUE(ataRead(kSmartReadTask, frame).ok);
    EXPECT_TRUE(ataRead(kIdentifyTask, frame).ok);
}

TEST_F(SimulatedFaults, FaultsMatchTheControlCodeAndScsiOpcode) {
    simulated::FaultMatch scsiOnly;
    scsiOnly.ioctl = IOCTL_SCSI_PASS_THROUGH;
    drive->addFault(scsiOnly, fault(simulated::Fault::FailRequest));
    Bytes frame;
    EXPECT_TRUE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_FALSE(satRead(kIdentifyTask, frame).ok);
    // The first fault has no limit and would also fail the SCSI requests below.
    drive->clearFaults();

    simulated::FaultMatch inquiryOnly;
    inquiryOnly.scsiOpcode = 0x12;
    drive->addFault(inquiryOnly, fault(simulated::Fault::ErrorRegister));
    // This IDENTIFY travels under the ATA pass-through opcode and not 12h, so the fault leaves it
    // alone.
    EXPECT_TRUE(satRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
    // INQUIRY as a plain six-byte SCSI command, asking for 24h (36) bytes.
    Bytes inq = scsiFrame(scsiHeader({0x12, 0, 0, 0, 0x24, 0}, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(control(h, IOCTL_SCSI_PASS_THROUGH, inq.data(), 44, inq.data(), 556).ok);
    EXPECT_EQ(scsiHeaderOf(inq).ScsiStatus, SCSISTAT_CHECK_CONDITION);
}

// Both faults match the IDENTIFY, and the one added first is applied. Only the applied fault is
// counted down: the first read shows the error register, the second fails as a request, and the
// third is normal, which it would not be in this order if one read used up both.
TEST_F(SimulatedFaults, FirstMatchingFaultWins) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::ErrorRegister, 1));
    drive->addFault({}, fault(simulated::Fault::FailRequest, 1));
    Bytes frame;
    ASSERT_TRUE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x41);
    EXPECT_FALSE(ataRead(kIdentifyTask, frame).ok);
    EXPECT_TRUE(ataRead(kIdentifyTask, frame).ok);
}

TEST_F(SimulatedFaults, StorageQueriesFailOnDemand) {
    simulated::FaultMatch m;
    m.ioctl = IOCTL_DISK_GET_DRIVE_GEOMETRY_EX;
    simulated::Fault f = fault(simulated::Fault::FailRequest, 1);
    f.windowsError = ERROR_NOT_READY;
    drive->addFault(m, f);
    BYTE out[40];
    // Faults also reach requests that carry no drive command, matched by control code alone. The
    // single hit is spent here, so the same query works on the next call.
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, out, 40).error,
              static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_TRUE(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, out, 40).ok);
}

// A storage query carries no ATA command, so a match that names one cannot fit it, even with an
// unlimited fault.
TEST_F(SimulatedFaults, AFaultWithACommandDoesNotHitAStorageQuery) {
    drive->addFault(onCommand(kIdentify), fault(simulated::Fault::FailRequest));
    STORAGE_DEVICE_NUMBER n{};
    EXPECT_TRUE(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n)).ok);
}

TEST_F(SimulatedFaults, DirectFrameFaultLeavesTheBufferAlone) {
    drive->addFault(onCommand(0xFE), fault(simulated::Fault::FailRequest));
    Bytes data(512, 0x3C);
    ATA_PASS_THROUGH_DIRECT d =
        directHeader({0x04, 0, 0, 0, 0, 0, 0xFE}, ATA_FLAGS_DATA_IN, data, 50);
    EXPECT_FALSE(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).ok);
    // The direct form points at the caller's own memory, so a failed request must leave the 3Ch
    // fill as it was.
    EXPECT_EQ(data, Bytes(512, 0x3C));
}

} // namespace
