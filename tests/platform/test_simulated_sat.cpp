// The SCSI pass-through frame of a simulated drive: SAT ATA PASS-THROUGH(16)
// decoded by its bits, sense data as a translator returns it, INQUIRY.
#include "test_simulated_fixture.h"

using namespace simtest;

namespace {

constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);

class SimulatedSat : public SampleDriveTest {
protected:
    // A read as the drive code sends it: header in, the whole frame out.
    Answer read(Bytes& frame) {
        return control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), kHeader, frame.data(),
                       static_cast<DWORD>(frame.size()));
    }
    // A write: the whole frame in, the header out.
    Answer write(Bytes& frame) {
        return control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), static_cast<DWORD>(frame.size()),
                       frame.data(), kHeader);
    }
    // A frame with sense room behind the data.
    Bytes frameWithSense(SCSI_PASS_THROUGH hdr, UCHAR senseLength = 32) {
        hdr.SenseInfoLength = senseLength;
        hdr.SenseInfoOffset = kHeader + 512;
        return scsiFrame(hdr, 512 + senseLength);
    }
};

const TaskFile kIdentifyTask{0, 1, 0, 0, 0, 0, kIdentify};
const TaskFile kSmartReadTask{kSmartReadData, 1, 0, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};

TEST_F(SimulatedSat, PioDataInIdentify) {
    Bytes frame = scsiFrame(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kIdentifyTask), SCSI_IOCTL_DATA_IN, 512));
    Answer a = read(frame);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.returned, 556u);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().identify));
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(back.DataTransferLength, 512u);
    EXPECT_EQ(back.SenseInfoLength, 0);
    EXPECT_EQ(drive->requests().back().output, frame);
}

TEST_F(SimulatedSat, SmartReadDataThroughSat) {
    Bytes frame = scsiFrame(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kSmartReadTask), SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().smart));
}

// The drives this program was written for follow the frame's own direction
// and length; so does the simulated one.
TEST_F(SimulatedSat, DataOutBlockWithDataInFrameFollowsDataIn) {
    Bytes frame = scsiFrame(
        scsiHeader(sat16(kPioOutByte1, kPioOutByte2, kIdentifyTask), SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().identify));
}

TEST_F(SimulatedSat, CountZeroWithA512ByteTransferMovesTheSector) {
    TaskFile t = kIdentifyTask;
    t.count = 0;
    Bytes frame =
        scsiFrame(scsiHeader(sat16(kPioInByte1, kPioInByte2, t), SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).DataTransferLength, 512u);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().identify));
}

TEST_F(SimulatedSat, ExtendZeroIgnoresTheHighOrderBytes) {
    Bytes cdb = sat16(kPioInByte1, kPioInByte2, kSmartReadTask);
    for (int i : {3, 5, 7, 9, 11})
        cdb[i] = 0xFF;
    Bytes frame = scsiFrame(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().smart));
}

TEST_F(SimulatedSat, RegistersAreTakenFromTheirOwnBytes) {
    // SMART READ DATA needs LBA mid 4Fh (byte 10) and high C2h (byte 12):
    // the same values one byte off are a different command.
    Bytes cdb = sat16(kPioInByte1, kPioInByte2, kSmartReadTask);
    cdb[10] = 0;
    cdb[9] = kSmartLbaMid;
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
}

TEST_F(SimulatedSat, FailedCommandIsCheckConditionWithAtaReturnSense) {
    TaskFile wrong = kSmartReadTask;
    wrong.lbaHigh = 0x00;
    wrong.device = 0xA0;
    Bytes frame =
        frameWithSense(scsiHeader(sat16(kPioInByte1, kPioInByte2, wrong), SCSI_IOCTL_DATA_IN, 512));
    Answer a = read(frame);
    ASSERT_TRUE(a.ok) << "a translator completes the request";
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(back.DataTransferLength, 0u);
    ASSERT_EQ(back.SenseInfoLength, 22);
    EXPECT_EQ(a.returned, kHeader + 512 + 22);
    const Bytes sense = slice(frame, kHeader + 512, 22);
    const Bytes expected = {0x72, 0x0B,         0x00, 0x00, 0,    0,    0,    14,
                            0x09, 0x0C,         0x00, 0x04, 0x00, 0x01, 0x00, 0x00,
                            0x00, kSmartLbaMid, 0x00, 0x00, 0xA0, 0x41};
    EXPECT_EQ(sense, expected);
}

TEST_F(SimulatedSat, FailedCommandWithoutSenseRoomIsStillCheckCondition) {
    Bytes frame = scsiFrame(scsiHeader(sat16(kPioInByte1, kPioInByte2, {0, 0, 0, 0, 0, 0, 0x25}),
                                       SCSI_IOCTL_DATA_IN, 512));
    Answer a = read(frame);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(a.returned, kHeader);
}

TEST_F(SimulatedSat, ExtendedBlockReturnsHighOrderRegistersInTheDescriptor) {
    Bytes cdb = sat16(kPioInByte1 | 0x01, kPioInByte2, {0, 1, 0x11, 0x22, 0x33, 0x40, 0x25});
    cdb[7] = 0x44;  // LBA (31:24)
    cdb[9] = 0x55;  // LBA (39:32)
    cdb[11] = 0x66; // LBA (47:40)
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    const Bytes d = slice(frame, kHeader + 512 + 8, 14);
    EXPECT_EQ(d[2], 0x01); // EXTEND
    EXPECT_EQ(d[6], 0x44);
    EXPECT_EQ(d[7], 0x11);
    EXPECT_EQ(d[8], 0x55);
    EXPECT_EQ(d[9], 0x22);
    EXPECT_EQ(d[10], 0x66);
    EXPECT_EQ(d[11], 0x33);
}

TEST_F(SimulatedSat, CheckConditionBitReturnsTheRegistersOfASuccess) {
    Bytes cdb = sat16(kPioInByte1, kPioInByte2 | 0x20, kIdentifyTask);
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(back.DataTransferLength, 512u);
    const Bytes sense = slice(frame, kHeader + 512, 22);
    EXPECT_EQ(sense[1], 0x01); // RECOVERED ERROR
    EXPECT_EQ(sense[3], 0x1D); // ATA PASS THROUGH INFORMATION AVAILABLE
    EXPECT_EQ(sense[21], 0x50);
    EXPECT_EQ(slice(frame, 44, 512), sectorBytes(drive->description().identify));
}

struct ProtocolCase {
    uint8_t protocol;
    bool accepted;
};

class SimulatedSatProtocol : public SimulatedSat,
                             public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(SimulatedSatProtocol, OnlyTheTransferProtocolsAreCarriedOut) {
    Bytes cdb = sat16(static_cast<uint8_t>(GetParam().protocol << 1), kPioInByte2, kIdentifyTask);
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    if (GetParam().accepted) {
        EXPECT_EQ(back.ScsiStatus, SCSISTAT_GOOD);
    } else {
        EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
        const Bytes sense = slice(frame, kHeader + 512, 8);
        EXPECT_EQ(sense[1], 0x05); // ILLEGAL REQUEST
        EXPECT_EQ(sense[2], 0x24); // INVALID FIELD IN CDB
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SimulatedSatProtocol,
                         ::testing::Values(ProtocolCase{0, false}, ProtocolCase{1, false},
                                           ProtocolCase{3, true}, ProtocolCase{4, true},
                                           ProtocolCase{5, true}, ProtocolCase{6, true},
                                           ProtocolCase{8, false}, ProtocolCase{10, true},
                                           ProtocolCase{11, true}, ProtocolCase{15, false}));

TEST_F(SimulatedSat, PioDataOutBlockWithoutDataRunsAsNonData) {
    // An unknown non-data command still comes back as a command failure,
    // not a refused frame: the frame itself is accepted.
    SCSI_PASS_THROUGH hdr = scsiHeader(sat16(kPioOutByte1, kPioOutByte2, {0, 0, 0, 0, 0, 0, 0xF3}),
                                       SCSI_IOCTL_DATA_OUT, 0);
    hdr.DataBufferOffset = 0;
    Bytes frame = scsiFrame(hdr, 0);
    Answer a = control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), kHeader, frame.data(), kHeader);
    ASSERT_TRUE(a.ok) << a.error;
}

TEST_F(SimulatedSat, IdentifyAsADataOutTransferFails) {
    Bytes frame = frameWithSense(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kIdentifyTask), SCSI_IOCTL_DATA_OUT, 512));
    ASSERT_TRUE(control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), 556, frame.data(),
                        static_cast<DWORD>(frame.size()))
                    .ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
}

TEST_F(SimulatedSat, UnknownOperationCodeIsIllegalRequest) {
    Bytes cdb = {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x02, 0, 0};
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512), 18);
    ASSERT_TRUE(read(frame).ok);
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(back.SenseInfoLength, 8);
    EXPECT_EQ(slice(frame, kHeader + 512, 4), (Bytes{0x72, 0x05, 0x20, 0x00}));
}

TEST_F(SimulatedSat, SenseLongerThanTheRoomIsCut) {
    TaskFile wrong = kSmartReadTask;
    wrong.lbaMid = 0;
    Bytes frame = frameWithSense(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, wrong), SCSI_IOCTL_DATA_IN, 512), 10);
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).SenseInfoLength, 10);
    EXPECT_EQ(frame[kHeader + 512 + 8], 0x09);
}

// ---------------------------------------------------------------------------
// INQUIRY

TEST_F(SimulatedSat, InquiryGivesTheStandardDataOfATranslator) {
    Bytes cdb = {0x12, 0x00, 0x00, 0x00, 0x3C, 0x00};
    Bytes frame = scsiFrame(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    Answer a = read(frame);
    ASSERT_TRUE(a.ok);
    SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(back.DataTransferLength, 36u);
    EXPECT_EQ(a.returned, 44u + 36u);
    const Bytes data = slice(frame, 44, 36);
    EXPECT_EQ(data[0], 0x00); // direct-access block device
    EXPECT_EQ(data[4], 31);   // additional length
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "ATA     ");
    EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 32), "SIM TEST DRIVE 0");
    EXPECT_EQ(std::string(data.begin() + 32, data.begin() + 36), "0   "); // of "T1.00   "
    EXPECT_EQ(slice(frame, 80, 476), Bytes(476, 0));
}

TEST_F(SimulatedSat, InquiryRevisionIsTheLastFourFirmwareCharacters) {
    simulated::DriveDescription d = sampleDrive(2);
    d.identify = simulated::IdentifyBuilder().model("M").firmware("ABCD1234").build();
    backend.addDrive(d);
    HANDLE h2 = openDrive(2);
    Bytes frame = scsiFrame(scsiHeader({0x12, 0, 0, 0, 0x24, 0}, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(control(h2, IOCTL_SCSI_PASS_THROUGH, frame.data(), 44, frame.data(), 556).ok);
    EXPECT_EQ(std::string(frame.begin() + 44 + 32, frame.begin() + 44 + 36), "1234");
}

TEST_F(SimulatedSat, InquiryHonoursTheAllocationLength) {
    Bytes frame = scsiFrame(scsiHeader({0x12, 0, 0, 0, 0x08, 0}, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).DataTransferLength, 8u);
    EXPECT_EQ(frame[44 + 8], 0);
}

TEST_F(SimulatedSat, InquiryVendorSpecificBytesFollowTheStandardData) {
    simulated::DriveDescription d = sampleDrive(3);
    d.extra["inquiry_vendor_specific"] = "ABCDEFGHIJ123";
    backend.addDrive(d);
    HANDLE h3 = openDrive(3);
    Bytes frame = scsiFrame(scsiHeader({0x12, 0, 0, 0, 0x3C, 0}, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(control(h3, IOCTL_SCSI_PASS_THROUGH, frame.data(), 44, frame.data(), 556).ok);
    EXPECT_EQ(scsiHeaderOf(frame).DataTransferLength, 49u);
    EXPECT_EQ(frame[44 + 4], 44);
    EXPECT_EQ(std::string(frame.begin() + 44 + 45, frame.begin() + 44 + 48), "J12");
}

TEST_F(SimulatedSat, InquiryForAVitalProductDataPageIsRefused) {
    Bytes frame =
        frameWithSense(scsiHeader({0x12, 0x01, 0x80, 0, 0xFF, 0}, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(frame[kHeader + 512 + 2], 0x24);
}

// ---------------------------------------------------------------------------
// What the port driver refuses

struct BadScsiFrame {
    const char* name;
    void (*spoil)(SCSI_PASS_THROUGH& h, DWORD& inSize, DWORD& outSize);
};

class SimulatedSatBadFrame : public SimulatedSat,
                             public ::testing::WithParamInterface<BadScsiFrame> {};

TEST_P(SimulatedSatBadFrame, FailsWithInvalidParameter) {
    SCSI_PASS_THROUGH hdr =
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kIdentifyTask), SCSI_IOCTL_DATA_IN, 512);
    DWORD inSize = 44, outSize = 556;
    GetParam().spoil(hdr, inSize, outSize);
    Bytes frame = scsiFrame(hdr, 1024);
    Answer a = control(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), inSize, frame.data(), outSize);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(slice(frame, 44, 512), Bytes(512, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SimulatedSatBadFrame,
    ::testing::Values(
        BadScsiFrame{"LengthField", [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.Length = 48; }},
        BadScsiFrame{"InputShort", [](SCSI_PASS_THROUGH&, DWORD& in, DWORD&) { in = 43; }},
        BadScsiFrame{"OutputShort", [](SCSI_PASS_THROUGH&, DWORD&, DWORD& out) { out = 43; }},
        BadScsiFrame{"DataPastOutput", [](SCSI_PASS_THROUGH&, DWORD&, DWORD& out) { out = 555; }},
        BadScsiFrame{"DataInsideHeader",
                     [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.DataBufferOffset = 40; }},
        BadScsiFrame{"NoCdb", [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.CdbLength = 0; }},
        BadScsiFrame{"CdbTooLong", [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.CdbLength = 17; }},
        BadScsiFrame{"BadDirection", [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.DataIn = 3; }},
        BadScsiFrame{
            "DataWithUnspecifiedDirection",
            [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) { h.DataIn = SCSI_IOCTL_DATA_UNSPECIFIED; }},
        BadScsiFrame{"SensePastOutput",
                     [](SCSI_PASS_THROUGH& h, DWORD&, DWORD&) {
                         h.SenseInfoLength = 32;
                         h.SenseInfoOffset = 540;
                     }},
        BadScsiFrame{"WriteDataPastInput",
                     [](SCSI_PASS_THROUGH& h, DWORD& in, DWORD&) {
                         h.DataIn = SCSI_IOCTL_DATA_OUT;
                         in = 555;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatedSat, ShortSatBlockIsAnInvalidField) {
    Bytes cdb = sat16(kPioInByte1, kPioInByte2, kIdentifyTask);
    cdb.resize(12);
    Bytes frame = frameWithSense(scsiHeader(cdb, SCSI_IOCTL_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(scsiHeaderOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(frame[kHeader + 512 + 2], 0x24);
}

TEST_F(SimulatedSat, AtaOnlyPortRefusesScsiPassThrough) {
    simulated::DriveDescription d = sampleDrive(4);
    d.acceptsScsiPassThrough = false;
    backend.addDrive(d);
    HANDLE h4 = openDrive(4);
    Bytes frame = scsiFrame(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kIdentifyTask), SCSI_IOCTL_DATA_IN, 512));
    Answer a = control(h4, IOCTL_SCSI_PASS_THROUGH, frame.data(), 44, frame.data(), 556);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST_F(SimulatedSat, CommandLongerThanTheTimeOutFails) {
    drive->setCommandDuration(kIdentify, -1, 100001);
    Bytes frame = scsiFrame(
        scsiHeader(sat16(kPioInByte1, kPioInByte2, kIdentifyTask), SCSI_IOCTL_DATA_IN, 512, 100));
    Answer a = read(frame);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(clock.totalSleptMs(), 100000u);
}

} // namespace
