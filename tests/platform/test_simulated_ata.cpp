// The ATA pass-through frames of a simulated drive, byte by byte on the wire.
#include "test_simulated_fixture.h"

using namespace simtest;

namespace {

// Sends ATA commands to a simulated drive through the pass-through control codes and checks what
// comes back in the registers, the data area, the byte count and the request record. A test builds
// a header and frame, passes it through read, write or control on the handle h, then takes the
// same buffer apart with headerOf and slice, because the answer overwrites what was sent. Two
// levels of failure are kept apart: a malformed request fails with a Windows error, while a
// command the drive rejects is a successful request whose registers report the abort. Later tests
// cover the direct form, whose data lies outside the frame, and command time-outs.
class SimulatedAta : public SampleDriveTest {
protected:
    // A read the way the drive code sends it: the header as input, the whole
    // frame as output.
    Answer read(Bytes& frame, DWORD code = IOCTL_ATA_PASS_THROUGH) {
        return control(h, code, frame.data(), sizeof(ATA_PASS_THROUGH_EX), frame.data(),
                       static_cast<DWORD>(frame.size()));
    }
    // A write: the whole frame as input, the header as output.
    Answer write(Bytes& frame) {
        return control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), static_cast<DWORD>(frame.size()),
                       frame.data(), sizeof(ATA_PASS_THROUGH_EX));
    }
};

// The values stand in register order: feature, sector count, LBA low, mid and high, device,
// command. The count of 1 goes with the 512 data bytes the tests ask for.
const TaskFile kIdentifyTask{0, 1, 0, 0, 0, 0, kIdentify};
const TaskFile kSmartReadTask{kSmartReadData, 1, 0, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};

TEST_F(SimulatedAta, IdentifyReturnsTheDescriptionAndGoodRegisters) {
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512));
    Answer a = read(frame);
    ASSERT_TRUE(a.ok) << a.error;
    // 40 header bytes plus 512 data bytes: a successful read counts both parts, whereas an aborted
    // one returns 40.
    EXPECT_EQ(a.returned, 552u);
    // The data starts right behind the 40-byte header, so offset 40 is where the sector has to
    // land.
    EXPECT_EQ(slice(frame, 40, 512), sectorBytes(drive->description().identify));
    ATA_PASS_THROUGH_EX back = headerOf(frame);
    EXPECT_EQ(back.CurrentTaskFile[TaskError], 0x00);
    // The ERR bit, 0x01, is clear here; an aborted command shows 0x41 instead.
    EXPECT_EQ(back.CurrentTaskFile[TaskStatus], 0x50);
    EXPECT_EQ(back.CurrentTaskFile[TaskCount], 1); // the registers echo the input
    EXPECT_EQ(back.Length, 40);
    EXPECT_EQ(back.DataTransferLength, 512u);
}

TEST_F(SimulatedAta, TheRecordHoldsTheFrameAsSentAndAsReturned) {
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512));
    // The copy has to be taken before the read, because the reply is written over the same buffer
    // and changes the registers in the header.
    const Bytes sentHeader = slice(frame, 0, 40);
    ASSERT_TRUE(read(frame).ok);
    std::vector<simulated::RecordedRequest> r = drive->requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path, drivePath(0));
    EXPECT_EQ(r[0].code, IOCTL_ATA_PASS_THROUGH);
    // The recorded input is 40 bytes and not 552, since read passes only the header as input.
    EXPECT_EQ(r[0].input, sentHeader);
    // By now frame holds the reply, so this compares the full 552 bytes of header and sector as
    // the caller received them.
    EXPECT_EQ(r[0].output, frame);
    EXPECT_TRUE(r[0].succeeded);
    EXPECT_EQ(r[0].error, 0u);
    // The back end keeps the same request in its own record.
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].input, sentHeader);
    drive->clearRequests();
    EXPECT_TRUE(drive->requests().empty());
}

TEST_F(SimulatedAta, SmartReadDataReturnsTheSmartSector) {
    Bytes frame = ataFrame(ataHeader(kSmartReadTask, ATA_FLAGS_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(slice(frame, 40, 512), sectorBytes(drive->description().smart));
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x50);
}

// One command that the drive has to abort. The name becomes the suffix of the generated test name,
// so it must be unique in the list and made of letters, digits and underscores only.
struct AbortCase {
    const char* name;
    TaskFile task;
};

class SimulatedAtaAbort : public SimulatedAta, public ::testing::WithParamInterface<AbortCase> {};

// Nothing moved: DataTransferLength 0 and the data area as the caller left
// it, as the kernel's back end answers an aborted read.
TEST_P(SimulatedAtaAbort, AbortsWithErrorAbrtAndNoData) {
    Bytes frame = ataFrame(ataHeader(GetParam().task, ATA_FLAGS_DATA_IN, 512));
    // A filler that is neither zero nor sector data shows up a stray write of either kind.
    std::memset(frame.data() + 40, 0xEE, 512);
    Answer a = read(frame);
    // The request itself must succeed here. The abort is visible only in the registers, so a
    // caller that looks at the return value alone would miss it.
    ASSERT_TRUE(a.ok) << "a failed command is not a failed request";
    ATA_PASS_THROUGH_EX back = headerOf(frame);
    EXPECT_EQ(back.CurrentTaskFile[TaskError], 0x04);
    EXPECT_EQ(back.CurrentTaskFile[TaskStatus], 0x41)
        << "DRDY | ERR, as the kernel returns an abort";
    EXPECT_EQ(back.DataTransferLength, 0u);
    // Only the header is counted, against 552 for a read that moved its sector.
    EXPECT_EQ(a.returned, 40u);
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0xEE));
}

// In the direct form the header points to a separate buffer. The header still comes back with the
// abort status and a zero length, while the 512 bytes behind the pointer keep their filler.
TEST_P(SimulatedAtaAbort, DirectFormLeavesTheCallersBufferAlone) {
    Bytes data(512, 0xEE);
    ATA_PASS_THROUGH_DIRECT d = directHeader(GetParam().task, ATA_FLAGS_DATA_IN, data, 10);
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).ok);
    EXPECT_EQ(d.CurrentTaskFile[TaskStatus], 0x41);
    EXPECT_EQ(d.DataTransferLength, 0u);
    EXPECT_EQ(data, Bytes(512, 0xEE));
}

// Both abort tests run for each of the five cases, which makes ten tests. The first three differ
// from kSmartReadTask in exactly one register, so each shows that this register alone is enough to
// have the command aborted. The last two use other command codes.
INSTANTIATE_TEST_SUITE_P(
    Commands, SimulatedAtaAbort,
    ::testing::Values(
        AbortCase{"SmartWrongLbaMid", {kSmartReadData, 1, 0, 0x4E, kSmartLbaHigh, 0, kSmart}},
        AbortCase{"SmartWrongLbaHigh", {kSmartReadData, 1, 0, kSmartLbaMid, 0xC3, 0, kSmart}},
        AbortCase{"SmartUnknownFeature", {0xD3, 1, 0, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}},
        AbortCase{"UnknownCommand", {0, 1, 0, 0, 0, 0, 0x25}},
        AbortCase{"VendorCommandNotYetKnown", {0x04, 0, 0, 0, 0, 0, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame is well formed for a write, so the request succeeds. It is the command that does not
// fit the direction, and that is reported as an abort in the status register.
TEST_F(SimulatedAta, IdentifyAsDataOutIsAborted) {
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_OUT, 512));
    ASSERT_TRUE(write(frame).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x41);
}

// A zero length with no direction flag is a valid frame, unlike the LengthWithoutDirection case
// below, which keeps a length of 512. The request therefore reaches the drive, which aborts the
// command for want of a data phase.
TEST_F(SimulatedAta, IdentifyWithoutDataIsAborted) {
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, 0, 0), 0);
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), 40, frame.data(), 40).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskError], 0x04);
}

TEST_F(SimulatedAta, ExtendedCommandEchoesTheHighOrderRegisters) {
    ATA_PASS_THROUGH_EX hdr = ataHeader({0, 1, 0x11, 0x22, 0x33, 0x40, 0x25}, // READ DMA EXT
                                        ATA_FLAGS_DATA_IN | ATA_FLAGS_48BIT_COMMAND, 512);
    // For a 48-bit command PreviousTaskFile carries the high-order bytes in the same slot order as
    // CurrentTaskFile. Slots 2, 3 and 4 are LBA low, mid and high, so 0x44 pairs with 0x11 and
    // 0x66 with 0x33.
    const UCHAR previous[8] = {0, 0, 0x44, 0x55, 0x66, 0, 0, 0};
    std::memcpy(hdr.PreviousTaskFile, previous, 8);
    Bytes frame = ataFrame(hdr);
    ASSERT_TRUE(read(frame).ok);
    ATA_PASS_THROUGH_EX back = headerOf(frame);
    // The address registers are echoed even though the command is aborted; only error and status
    // report the outcome.
    EXPECT_EQ(back.CurrentTaskFile[TaskLbaLow], 0x11);
    EXPECT_EQ(back.PreviousTaskFile[TaskLbaLow], 0x44);
    EXPECT_EQ(back.PreviousTaskFile[TaskLbaHigh], 0x66);
    EXPECT_EQ(back.CurrentTaskFile[TaskStatus], 0x41); // not a known command
}

// ---------------------------------------------------------------------------
// What the port driver refuses

struct BadFrame {
    const char* name;
    // Changes a valid header or its buffer sizes in place. It is a plain function pointer, so the
    // lambdas in the list below cannot capture anything.
    void (*spoil)(ATA_PASS_THROUGH_EX& h, DWORD& inSize, DWORD& outSize);
};

class SimulatedAtaBadFrame : public SimulatedAta, public ::testing::WithParamInterface<BadFrame> {};

// Starts from a request that would succeed, 40 bytes in and 552 out, and lets the case spoil it.
// The expected error is thus caused by what the case changed.
TEST_P(SimulatedAtaBadFrame, FailsWithInvalidParameter) {
    ATA_PASS_THROUGH_EX hdr = ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512);
    DWORD inSize = 40, outSize = 552;
    // Must run before the frame is built, because ataFrame takes the header as it is at that
    // moment.
    GetParam().spoil(hdr, inSize, outSize);
    Bytes frame = ataFrame(hdr, 3);
    Answer a = control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), inSize, frame.data(), outSize);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0)) << "nothing written";
    // A refused request is still recorded, with its error and with no output.
    ASSERT_EQ(drive->requests().size(), 1u);
    EXPECT_FALSE(drive->requests()[0].succeeded);
    EXPECT_EQ(drive->requests()[0].error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(drive->requests()[0].output.empty());
}

// The sizes sit just past their limits: 39 is one byte short of the 40-byte header, 551 is one
// short of 40 + 512, and an offset of 41 ends the data at 553, past the 552 bytes of output. A
// length of 500 is not a multiple of 512, and an offset of 8 would put the data on top of the
// header.
INSTANTIATE_TEST_SUITE_P(
    Frames, SimulatedAtaBadFrame,
    ::testing::Values(BadFrame{"LengthField",
                               [](ATA_PASS_THROUGH_EX& h, DWORD&, DWORD&) { h.Length = 48; }},
                      BadFrame{"InputShorterThanHeader",
                               [](ATA_PASS_THROUGH_EX&, DWORD& in, DWORD&) { in = 39; }},
                      BadFrame{"OutputShorterThanHeader",
                               [](ATA_PASS_THROUGH_EX&, DWORD&, DWORD& out) { out = 39; }},
                      BadFrame{"OutputShorterThanData",
                               [](ATA_PASS_THROUGH_EX&, DWORD&, DWORD& out) { out = 551; }},
                      BadFrame{"NotWholeSectors", [](ATA_PASS_THROUGH_EX& h, DWORD&,
                                                     DWORD&) { h.DataTransferLength = 500; }},
                      BadFrame{"DataInsideHeader", [](ATA_PASS_THROUGH_EX& h, DWORD&,
                                                      DWORD&) { h.DataBufferOffset = 8; }},
                      BadFrame{"OffsetPastOutput", [](ATA_PASS_THROUGH_EX& h, DWORD&,
                                                      DWORD&) { h.DataBufferOffset = 41; }},
                      BadFrame{"BothDirections",
                               [](ATA_PASS_THROUGH_EX& h, DWORD&, DWORD&) {
                                   h.AtaFlags = ATA_FLAGS_DATA_IN | ATA_FLAGS_DATA_OUT;
                               }},
                      BadFrame{"LengthWithoutDirection",
                               [](ATA_PASS_THROUGH_EX& h, DWORD&, DWORD&) { h.AtaFlags = 0; }},
                      BadFrame{"MoreThanTheAdapterMoves",
                               [](ATA_PASS_THROUGH_EX& h, DWORD&, DWORD& out) {
                                   h.DataTransferLength = 4 * 1024 * 1024;
                                   // The output grows along with the transfer, so the refusal
                                   // comes from the amount of data and not from a short buffer.
                                   out = 40 + 4 * 1024 * 1024;
                               }},
                      BadFrame{"WriteDataPastInput",
                               [](ATA_PASS_THROUGH_EX& h, DWORD& in, DWORD& out) {
                                   // A write takes its data from the input, which must reach 40 +
                                   // 512 = 552 bytes, so 551 is one too few. An output of 40 is
                                   // enough, because only the header comes back.
                                   h.AtaFlags = ATA_FLAGS_DATA_OUT;
                                   in = 551;
                                   out = 40;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Such a drive answers ERROR_INVALID_FUNCTION, the code for an unsupported request, and not the
// ERROR_INVALID_PARAMETER of a bad frame. The buffered frame is one that an ATA drive accepts.
// Both refused requests are still recorded, hence the count of 2.
TEST_F(SimulatedAta, ScsiOnlyDriveRefusesAtaPassThrough) {
    simulated::DriveDescription d = sampleDrive(1);
    d.acceptsAtaPassThrough = false;
    simulated::SimulatedDrive& scsiOnly = backend.addDrive(d);
    HANDLE h1 = openDrive(1);
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512));
    Answer a = control(h1, IOCTL_ATA_PASS_THROUGH, frame.data(), 40, frame.data(), 552);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    ATA_PASS_THROUGH_DIRECT direct{};
    direct.Length = sizeof(direct);
    a = control(h1, IOCTL_ATA_PASS_THROUGH_DIRECT, &direct, sizeof(direct), &direct,
                sizeof(direct));
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(scsiOnly.requests().size(), 2u);
}

TEST_F(SimulatedAta, UnknownControlCodeIsAnInvalidFunction) {
    Bytes buffer(64, 0);
    Answer a = control(h, 0x00070048, buffer.data(), 64, buffer.data(), 64);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

// ---------------------------------------------------------------------------
// The direct form

TEST_F(SimulatedAta, DirectReadFillsTheCallersBufferAndIsRecorded) {
    // The filler differs from the expected sector, so equality afterwards proves that the buffer
    // was written.
    Bytes data(512, 0xCC);
    ATA_PASS_THROUGH_DIRECT d = directHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, data, 50);
    Answer a = control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d));
    ASSERT_TRUE(a.ok) << a.error;
    // Only the structure is counted, because the sector travels through DataBuffer and not through
    // the output buffer.
    EXPECT_EQ(a.returned, sizeof(d));
    EXPECT_EQ(data, sectorBytes(drive->description().identify));
    EXPECT_EQ(d.CurrentTaskFile[TaskStatus], 0x50);
    EXPECT_EQ(d.DataTransferLength, 512u);
    // The output of a direct request holds no data, so the record keeps the sector separately in
    // directData.
    EXPECT_EQ(drive->requests().back().directData, data);
}

TEST_F(SimulatedAta, DirectWriteRecordsTheDataAsSent) {
    Bytes data(1024);
    // Values wrap at 256: index 51 gives 255 and index 52 gives 260, stored as 4. A changing
    // pattern reveals shifted or missing bytes, which a constant fill would hide.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 5);
    ATA_PASS_THROUGH_DIRECT d{};
    d.Length = sizeof(d);
    d.AtaFlags = ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT;
    d.DataTransferLength = 1024;
    d.TimeOutValue = 20;
    d.DataBuffer = data.data();
    // The sector count of 2 matches the 1024 bytes of the transfer.
    putTaskFile(d.CurrentTaskFile, {0x03, 2, 0, 0, 0, 0x40, 0x92});
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).ok);
    EXPECT_EQ(drive->requests().back().directData, data);
}

// Two refusals in turn on the same structure. First DataBuffer is null although 512 bytes are
// announced; then a buffer is supplied, which leaves the wrong Length as the only reason for the
// second refusal.
TEST_F(SimulatedAta, DirectFrameWithoutBufferOrWithTheExLengthIsRefused) {
    ATA_PASS_THROUGH_DIRECT d{};
    d.Length = sizeof(d);
    d.AtaFlags = ATA_FLAGS_DATA_IN;
    d.DataTransferLength = 512;
    d.TimeOutValue = 10;
    putTaskFile(d.CurrentTaskFile, kIdentifyTask);
    EXPECT_EQ(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Bytes data(512);
    d.DataBuffer = data.data();
    d.Length = sizeof(ATA_PASS_THROUGH_EX);
    EXPECT_EQ(control(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof(d), &d, sizeof(d)).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---------------------------------------------------------------------------
// Durations and time-outs

TEST_F(SimulatedAta, QuickCommandsDoNotWait) {
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512));
    ASSERT_TRUE(read(frame).ok);
    // With no duration set for the command, the clock is not asked to sleep at all.
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(SimulatedAta, CommandDurationGoesThroughTheClock) {
    // The -1 stands in place of a feature value and matches the identify command, whose feature
    // register is 0. Durations are in milliseconds but the header's time-out is in seconds, so
    // 2500 fits within the 3 given below.
    drive->setCommandDuration(kIdentify, -1, 2500);
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512, 3));
    ASSERT_TRUE(read(frame).ok);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{2500});
}

TEST_F(SimulatedAta, CommandLongerThanTheTimeOutFailsAfterTheTimeOut) {
    // One millisecond over the limit: the header allows 10 seconds, which is 10000.
    drive->setCommandDuration(kSmart, kSmartReadData, 10001);
    Bytes frame = ataFrame(ataHeader(kSmartReadTask, ATA_FLAGS_DATA_IN, 512, 10));
    std::memset(frame.data() + 40, 0x77, 512);
    Answer a = read(frame);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    // The wait ends at the time-out, so 10000 is slept and not the full 10001.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{10000});
    EXPECT_EQ(slice(frame, 40, 512), Bytes(512, 0x77)) << "the buffer is not touched";
}

TEST_F(SimulatedAta, DurationForOneFeatureLeavesOthersAlone) {
    // 60 seconds would far exceed the 1 second allowed below, so the read succeeds only if a
    // duration set for feature 0xD5 does not apply to kSmartReadData.
    drive->setCommandDuration(kSmart, 0xD5, 60000);
    Bytes frame = ataFrame(ataHeader(kSmartReadTask, ATA_FLAGS_DATA_IN, 512, 1));
    EXPECT_TRUE(read(frame).ok);
}

// The other side of the limit tested above: 10000 ms against 10 seconds completes, and 10001
// fails. The comparison must stay strict.
TEST_F(SimulatedAta, DurationEqualToTheTimeOutStillCompletes) {
    drive->setCommandDuration(kIdentify, -1, 10000);
    Bytes frame = ataFrame(ataHeader(kIdentifyTask, ATA_FLAGS_DATA_IN, 512, 10));
    EXPECT_TRUE(read(frame).ok);
}

} // namespace
