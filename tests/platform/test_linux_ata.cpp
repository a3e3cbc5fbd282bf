// The ATA frames of the machine's-own-drives back end, both ways on the
// wire: every task file the program sends becomes the SAT ATA
// PASS-THROUGH(16) block the kernel receives through SG_IO, and the
// registers the translator returns in sense data come back in the frame.
#include "test_linux_fixture.h"
#include "test_linux_measured_sense.h"

#include <climits>

using namespace linuxtest;

namespace {

constexpr DWORD kExHeader = sizeof(ATA_PASS_THROUGH_EX);
constexpr DWORD kDirectHeader = sizeof(ATA_PASS_THROUGH_DIRECT);

// A data pattern that shows a shifted or foreign sector.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

class LinuxAta : public LinuxTest {
protected:
    void SetUp() override {
        addSataDisk("sda", 1);
        drive = openDrive(0);
    }

    // An ATA_PASS_THROUGH_EX frame with its data inline from byte 40.
    // The data at dataOffset, right behind the header unless told.
    Bytes exFrame(const Bytes& taskFile, USHORT flags, ULONG dataBytes, ULONG timeout,
                  DWORD dataOffset = kExHeader) {
        Bytes f(dataOffset + dataBytes, 0);
        ATA_PASS_THROUGH_EX h{};
        h.Length = kExHeader;
        h.AtaFlags = flags;
        h.DataTransferLength = dataBytes;
        h.TimeOutValue = timeout;
        h.DataBufferOffset = dataBytes ? dataOffset : 0;
        std::memcpy(h.CurrentTaskFile, taskFile.data(), 8);
        std::memcpy(f.data(), &h, kExHeader);
        return f;
    }

    Answer sendEx(Bytes& frame, DWORD inBytes, DWORD outBytes) {
        return control(drive, IOCTL_ATA_PASS_THROUGH, frame.data(), inBytes, frame.data(),
                       outBytes);
    }

    static ATA_PASS_THROUGH_EX headerOf(const Bytes& frame) {
        ATA_PASS_THROUGH_EX h;
        std::memcpy(&h, frame.data(), kExHeader);
        return h;
    }

    static Bytes taskFileOf(const Bytes& frame) {
        const ATA_PASS_THROUGH_EX h = headerOf(frame);
        return Bytes(h.CurrentTaskFile, h.CurrentTaskFile + 8);
    }

    // An ATA_PASS_THROUGH_DIRECT header for the data in `buffer`.
    static ATA_PASS_THROUGH_DIRECT directHeader(const Bytes& taskFile, USHORT flags, Bytes& buffer,
                                                ULONG timeout) {
        ATA_PASS_THROUGH_DIRECT h{};
        h.Length = kDirectHeader;
        h.AtaFlags = flags;
        h.DataTransferLength = static_cast<ULONG>(buffer.size());
        h.TimeOutValue = timeout;
        h.DataBuffer = buffer.data();
        std::memcpy(h.CurrentTaskFile, taskFile.data(), 8);
        return h;
    }

    Answer sendDirect(ATA_PASS_THROUGH_DIRECT& h) {
        return control(drive, IOCTL_ATA_PASS_THROUGH_DIRECT, &h, kDirectHeader, &h, kDirectHeader);
    }

    // A one-sector IDENTIFY read in an EX frame.
    Answer identify(Bytes& frame) {
        frame =
            exFrame({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, ATA_FLAGS_DATA_IN, 512, 10);
        return sendEx(frame, kExHeader, kExHeader + 512);
    }

    HANDLE drive = INVALID_HANDLE_VALUE;
};

// ---------------------------------------------------------------------------
// Every task file the program sends, and the block it becomes.

struct TaskFileCase {
    const char* name;
    DWORD ioctl;
    Bytes taskFile;
    USHORT flags;
    ULONG dataBytes;
    ULONG timeoutSeconds;
    Bytes cdb;
    int direction;
};

// Data-in blocks are 85 08 0E (PIO data-in, T_DIR from the device, length in
// count blocks), data-out 85 0A 06, no data 85 06 20 (CK_COND: the registers
// are the answer). CK_COND on a data command breaks PIO data-in on AHCI.
const TaskFileCase kTaskFiles[] = {
    {"IdentifyDevice",
     IOCTL_ATA_PASS_THROUGH,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00},
     ATA_FLAGS_DATA_IN,
     512,
     10,
     {0x85, 0x08, 0x0E, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0x00, 0xEC, 0},
     SG_DXFER_FROM_DEV},
    // Count 0 with a one-sector transfer: the frame's length decides.
    {"SmartReadData",
     IOCTL_ATA_PASS_THROUGH,
     {0xD0, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     ATA_FLAGS_DATA_IN,
     512,
     10,
     {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0x00, 0, 0x00, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_FROM_DEV},
    {"SctStatusRead",
     IOCTL_ATA_PASS_THROUGH,
     {0xD5, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     ATA_FLAGS_DATA_IN,
     512,
     10,
     {0x85, 0x08, 0x0E, 0, 0xD5, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_FROM_DEV},
    {"SctAnswerRead",
     IOCTL_ATA_PASS_THROUGH,
     {0xD5, 0x01, 0xE1, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     ATA_FLAGS_DATA_IN,
     512,
     10,
     {0x85, 0x08, 0x0E, 0, 0xD5, 0, 0x01, 0, 0xE1, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_FROM_DEV},
    {"SctKeyWrite",
     IOCTL_ATA_PASS_THROUGH,
     {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     ATA_FLAGS_DATA_OUT,
     512,
     10,
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_TO_DEV},
    {"DiagUnlockSendAta",
     IOCTL_ATA_PASS_THROUGH,
     {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     ATA_FLAGS_DATA_OUT,
     512,
     50,
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_TO_DEV},
    {"SecureErasePrepareAta",
     IOCTL_ATA_PASS_THROUGH,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3, 0x00},
     0,
     0,
     10,
     {0x85, 0x06, 0x20, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x00, 0xF3, 0},
     SG_DXFER_NONE},
    // Count 0 with the erase sector behind it.
    {"SecureEraseUnitAta",
     IOCTL_ATA_PASS_THROUGH,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x00},
     ATA_FLAGS_DATA_OUT,
     512,
     10,
     {0x85, 0x0A, 0x06, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x00, 0xF4, 0},
     SG_DXFER_TO_DEV},
    // 64 blocks at block offset 16.
    {"DownloadMicrocodeAta",
     IOCTL_ATA_PASS_THROUGH,
     {0x03, 0x40, 0x00, 0x10, 0x00, 0x00, 0x92, 0x00},
     ATA_FLAGS_DATA_OUT,
     64 * 512,
     60,
     {0x85, 0x0A, 0x06, 0, 0x03, 0, 0x40, 0, 0x00, 0, 0x10, 0, 0x00, 0x00, 0x92, 0},
     SG_DXFER_TO_DEV},
    {"ResetAfterDownloadAta",
     IOCTL_ATA_PASS_THROUGH,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00},
     0,
     0,
     60,
     {0x85, 0x06, 0x20, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x00, 0x08, 0},
     SG_DXFER_NONE},
    {"SmartEnableAta",
     IOCTL_ATA_PASS_THROUGH,
     {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00},
     0,
     0,
     10,
     {0x85, 0x06, 0x20, 0, 0xD8, 0, 0x00, 0, 0x00, 0, 0x4F, 0, 0xC2, 0x00, 0xB0, 0},
     SG_DXFER_NONE},
    // A 256-block segment (count 00h, LBA low 01h), segment index 2, device 40h.
    {"DownloadZentriaMicrocodeAta",
     IOCTL_ATA_PASS_THROUGH_DIRECT,
     {0xF1, 0x00, 0x01, 0x00, 0x02, 0x40, 0x92, 0x00},
     ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT,
     256 * 512,
     20,
     {0x85, 0x0A, 0x06, 0, 0xF1, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x02, 0x40, 0x92, 0},
     SG_DXFER_TO_DEV},
    {"GetZentriaRevisionAta",
     IOCTL_ATA_PASS_THROUGH_DIRECT,
     {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00},
     ATA_FLAGS_DATA_IN,
     512,
     50,
     {0x85, 0x08, 0x0E, 0, 0x04, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x00, 0xFE, 0},
     SG_DXFER_FROM_DEV},
};

class LinuxAtaTaskFiles : public LinuxAta, public ::testing::WithParamInterface<TaskFileCase> {};

TEST_P(LinuxAtaTaskFiles, BecomeTheSatBlockAndCarryTheData) {
    const TaskFileCase& c = GetParam();
    const Bytes data = pattern(c.dataBytes, 0x21);
    const Bytes fromDrive = pattern(c.dataBytes, 0x90);
    SgAnswer answer = FakeSystem::completed(Registers{});
    answer.dataIn = fromDrive;
    fake.answers.push_back(answer);

    const bool in = c.flags & ATA_FLAGS_DATA_IN;
    Bytes received;
    Answer a;
    if (c.ioctl == IOCTL_ATA_PASS_THROUGH) {
        Bytes frame = exFrame(c.taskFile, c.flags, c.dataBytes, c.timeoutSeconds);
        if (!in)
            std::copy(data.begin(), data.end(), frame.begin() + kExHeader);
        a = sendEx(frame, in ? kExHeader : DWORD(frame.size()),
                   in ? DWORD(frame.size()) : kExHeader);
        received.assign(frame.begin() + kExHeader, frame.end());
        if (in)
            EXPECT_EQ(a.returned, kExHeader + c.dataBytes);
        else
            EXPECT_EQ(a.returned, kExHeader);
        EXPECT_EQ(headerOf(frame).DataTransferLength, c.dataBytes);
    } else {
        Bytes buffer = in ? Bytes(c.dataBytes, 0) : data;
        ATA_PASS_THROUGH_DIRECT h = directHeader(c.taskFile, c.flags, buffer, c.timeoutSeconds);
        a = sendDirect(h);
        received = buffer;
        EXPECT_EQ(a.returned, kDirectHeader);
        EXPECT_EQ(h.DataTransferLength, c.dataBytes);
    }
    ASSERT_TRUE(a.ok) << c.name << " error " << a.error;

    ASSERT_EQ(fake.sgCalls.size(), 1u);
    const SgCall& call = fake.sgCalls[0];
    EXPECT_EQ(call.interfaceId, 'S');
    EXPECT_EQ(call.cdb, c.cdb) << c.name;
    EXPECT_EQ(call.direction, c.direction);
    EXPECT_EQ(call.dataBytes, c.dataBytes);
    EXPECT_EQ(call.timeoutMs, c.timeoutSeconds * 1000u);
    EXPECT_GE(call.senseRoom, 32u);
    if (in)
        EXPECT_EQ(received, fromDrive);
    else
        EXPECT_EQ(call.dataOut, data);
}

INSTANTIATE_TEST_SUITE_P(EngineCommands, LinuxAtaTaskFiles, ::testing::ValuesIn(kTaskFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxAta, Lba48FramesSetExtendAndSendTheHighOrderBytes) {
    Bytes frame = exFrame({0x11, 0x22, 0x33, 0x44, 0x55, 0x40, 0x25, 0x00},
                          ATA_FLAGS_DATA_IN | ATA_FLAGS_48BIT_COMMAND, 512, 10);
    ATA_PASS_THROUGH_EX h = headerOf(frame);
    const uint8_t previous[8] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0, 0, 0};
    std::memcpy(h.PreviousTaskFile, previous, 8);
    std::memcpy(frame.data(), &h, kExHeader);
    Registers r;
    r.extend = true;
    r.count = 0x01;
    r.countHigh = 0xB2;
    r.lbaLowHigh = 0xB3;
    r.lbaMidHigh = 0xB4;
    r.lbaHighHigh = 0xB5;
    fake.answers.push_back(FakeSystem::completed(r));
    ASSERT_TRUE(sendEx(frame, kExHeader, kExHeader + 512).ok);
    const Bytes expected = {0x85, 0x09, 0x0E, 0xA1, 0x11, 0xA2, 0x22, 0xA3,
                            0x33, 0xA4, 0x44, 0xA5, 0x55, 0x40, 0x25, 0x00};
    EXPECT_EQ(fake.sgCalls.at(0).cdb, expected);
    const ATA_PASS_THROUGH_EX back = headerOf(frame);
    EXPECT_EQ(back.PreviousTaskFile[TaskCount], 0xB2);
    EXPECT_EQ(back.PreviousTaskFile[TaskLbaLow], 0xB3);
    EXPECT_EQ(back.PreviousTaskFile[TaskLbaMid], 0xB4);
    EXPECT_EQ(back.PreviousTaskFile[TaskLbaHigh], 0xB5);
}

TEST_F(LinuxAta, DmaFlagChoosesTheDmaProtocol) {
    Bytes frame = exFrame({0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0xC8, 0x00},
                          ATA_FLAGS_DATA_IN | ATA_FLAGS_USE_DMA, 512, 10);
    ASSERT_TRUE(sendEx(frame, kExHeader, kExHeader + 512).ok);
    EXPECT_EQ(fake.sgCalls.at(0).cdb[1], 0x0C); // protocol 6
    EXPECT_EQ(fake.sgCalls.at(0).cdb[2], 0x0E);
}

// ---------------------------------------------------------------------------
// The registers that come back.

struct SenseCase {
    const char* name;
    SgAnswer answer;
    Bytes taskFile; // the frame's returned task file (reserved byte as sent: 00)
};

Registers regs(uint8_t error, uint8_t count, uint8_t low, uint8_t mid, uint8_t high, uint8_t device,
               uint8_t status) {
    Registers r;
    r.error = error;
    r.count = count;
    r.lbaLow = low;
    r.lbaMid = mid;
    r.lbaHigh = high;
    r.device = device;
    r.status = status;
    return r;
}

const SenseCase kReturnedRegisters[] = {
    // CK_COND's normal answer: RECOVERED ERROR, ATA PASS-THROUGH INFORMATION AVAILABLE.
    {"DescriptorCompleted",
     checkCondition(ataReturnSense(kRecoveredError, 0x00, kAtaInfoAvailable,
                                   regs(0x00, 0x01, 0x02, 0x03, 0x04, 0xA0, 0x50))),
     {0x00, 0x01, 0x02, 0x03, 0x04, 0xA0, 0x50, 0x00}},
    // The descriptor need not be the first one.
    {"DescriptorAfterAnother",
     checkCondition(ataReturnSenseAfterInformation(kRecoveredError, 0x00, kAtaInfoAvailable,
                                                   regs(0x00, 0x09, 0x08, 0x07, 0x06, 0x40, 0x50))),
     {0x00, 0x09, 0x08, 0x07, 0x06, 0x40, 0x50, 0x00}},
    // A command the drive aborted: the request goes through, the registers tell.
    {"DescriptorAborted",
     checkCondition(ataReturnSense(kAbortedCommand, 0x00, 0x00,
                                   regs(0x04, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0x51))),
     {0x04, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0x51, 0x00}},
    // Older bridges and kernels answer in fixed format.
    {"FixedCompleted",
     checkCondition(fixedSense(kRecoveredError, 0x00, kAtaInfoAvailable,
                               regs(0x00, 0x01, 0x11, 0x22, 0x33, 0xE0, 0x50))),
     {0x00, 0x01, 0x11, 0x22, 0x33, 0xE0, 0x50, 0x00}},
    // libata with fixed format reports a failed command under its own sense key.
    {"FixedAborted",
     checkCondition(
         fixedSense(kAbortedCommand, 0x00, 0x00, regs(0x04, 0x00, 0x00, 0x4F, 0xC2, 0x40, 0x51))),
     {0x04, 0x00, 0x00, 0x4F, 0xC2, 0x40, 0x51, 0x00}},
    // As Debian 12's kernel (6.1) answered in a QEMU guest: an aborted SMART
    // WRITE LOG of log E0h, its registers at sense bytes 8-11 and LBA low at
    // byte 17; LBA mid and high did not fit.
    {"FixedAbortedOlderKernelLayout",
     checkCondition(measured::kSmartWriteLogAborted61),
     {0x04, 0x01, 0xE0, 0x00, 0x00, 0xA0, 0x41, 0x00}},
    // The same abort in SAT's layout, from a translator that leaves VALID
    // clear.
    {"FixedAbortedSatLayout",
     checkCondition({0x70, 0x00, 0x0B, 0x04, 0x41, 0xA0, 0x01, 0x0A, 0x00, 0xE0, 0x4F, 0xC2, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00}),
     {0x04, 0x01, 0xE0, 0x4F, 0xC2, 0xA0, 0x41, 0x00}},
    // Debian 12's 6.12 kernel: an aborted command in SAT's layout, VALID set.
    {"Kernel612Aborted",
     checkCondition(measured::kSmartLogAborted612),
     {0x04, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0x41, 0x00}},
    // SAT's layout with a Status lacking DRDY stays the drive's refusal
    // (read at bytes 8-11 it would be Error 00h, Status 50h).
    {"SatLayoutStatusWithoutDrdy",
     checkCondition({0xF0, 0x00, 0x0B, 0x04, 0x01, 0x40, 0x00, 0x0A, 0x00, 0x50, 0x4F, 0xC2, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00}),
     {0x04, 0x00, 0x50, 0x4F, 0xC2, 0x40, 0x01, 0x00}},
    // 6.1's answer to a command without data that completed, with CK_COND.
    {"DescriptorCompletedAsTheKernelAnswers",
     checkCondition({0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
                     0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x50}),
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, 0x00}},
};

class LinuxAtaReturnedRegisters : public LinuxAta,
                                  public ::testing::WithParamInterface<SenseCase> {};

TEST_P(LinuxAtaReturnedRegisters, LandInTheFramesTaskFile) {
    fake.answers.push_back(GetParam().answer);
    Bytes frame;
    Answer a = identify(frame);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(taskFileOf(frame), GetParam().taskFile);
}

INSTANTIATE_TEST_SUITE_P(Sense, LinuxAtaReturnedRegisters, ::testing::ValuesIn(kReturnedRegisters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxAta, DirectFrameGetsTheRegistersToo) {
    fake.answers.push_back(checkCondition(ataReturnSense(
        kAbortedCommand, 0x00, 0x00, regs(0x04, 0x05, 0x06, 0x07, 0x08, 0x40, 0x51))));
    Bytes buffer(512, 0);
    ATA_PASS_THROUGH_DIRECT h = directHeader(
        {0, 0, 0, 0, 0, 0, 0x92, 0}, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT, buffer, 20);
    ASSERT_TRUE(sendDirect(h).ok);
    const Bytes expected = {0x04, 0x05, 0x06, 0x07, 0x08, 0x40, 0x51, 0x00};
    EXPECT_EQ(Bytes(h.CurrentTaskFile, h.CurrentTaskFile + 8), expected);
}

TEST_F(LinuxAta, AbortedWriteReachesTheCallerAsTheDrivesRegisters) {
    // The SCT key write the scan sends, aborted by a drive without SCT
    // vendor actions: the request succeeds and Error 04h tells the caller.
    fake.answers.push_back(checkCondition(measured::kSmartWriteLogAborted61));
    Bytes frame =
        exFrame({0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00}, ATA_FLAGS_DATA_OUT, 512, 10);
    const Answer a = sendEx(frame, DWORD(frame.size()), kExHeader);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.returned, kExHeader);
    const ATA_PASS_THROUGH_EX back = headerOf(frame);
    EXPECT_EQ(back.CurrentTaskFile[TaskError], 0x04);
    EXPECT_EQ(back.CurrentTaskFile[TaskStatus], 0x41);
    EXPECT_EQ(back.DataTransferLength, 0u);     // a refused write moved nothing
    EXPECT_EQ(fake.sgCalls.at(0).cdb[2], 0x06); // sent without CK_COND
}

TEST_F(LinuxAta, GoodStatusWithoutRegistersReadsAsCompleted) {
    // A translator that ignores CK_COND returns no sense at all.
    SgAnswer a;
    a.status = kGood;
    a.dataIn = pattern(512, 3);
    fake.answers.push_back(a);
    Bytes frame;
    ASSERT_TRUE(identify(frame).ok);
    const Bytes expected = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00};
    EXPECT_EQ(taskFileOf(frame), expected);
    EXPECT_EQ(Bytes(frame.begin() + kExHeader, frame.end()), pattern(512, 3));
}

struct FailingSenseCase {
    const char* name;
    SgAnswer answer;
    DWORD error = ERROR_IO_DEVICE;
};

// IDENTIFY below is sent with a 10-second time-out.
constexpr unsigned kIdentifyTimeoutMs = 10000;

Bytes truncatedAtaReturn() {
    Bytes s = ataReturnSense(kRecoveredError, 0x00, kAtaInfoAvailable, Registers{});
    s.resize(s.size() - 4);
    return s;
}

const FailingSenseCase kFailingSense[] = {
    // The translator refused the block: no ATA registers.
    {"IllegalRequestDescriptor", checkCondition(descriptorSense(kIllegalRequest, 0x24, 0x00))},
    {"IllegalRequestFixed",
     checkCondition(fixedSense(kIllegalRequest, 0x20, 0x00, regs(0, 0, 0, 0, 0, 0, 0)))},
    {"UnitAttention", checkCondition(descriptorSense(kUnitAttention, 0x29, 0x00))},
    {"NoSenseAtAll", checkCondition({})},
    {"TruncatedDescriptor", checkCondition(truncatedAtaReturn())},
    {"UnknownResponseCode", checkCondition(Bytes{0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"BusyStatus",
     [] {
         SgAnswer a;
         a.status = kBusy;
         return a;
     }()},
    // 6.1 through AHCI with CK_COND on IDENTIFY: ABORTED COMMAND with the
    // registers of the data phase (DRQ set), no answer of the drive.
    {"AhciDataPhaseRegisters", checkCondition(measured::kIdentifyCkCond61Ahci)},
    // Time-outs: the command ran for its whole time-out, or longer while the
    // kernel reset the link.
    {"Kernel61AhciTimeOut", checkCondition(measured::kReadTimedOut61Ahci, kIdentifyTimeoutMs),
     ERROR_SEM_TIMEOUT},
    {"Kernel61PiixTimeOut", checkCondition(measured::kReadTimedOut61PiixAfterAnother, 31012),
     ERROR_SEM_TIMEOUT},
    {"Kernel612TimeOut", checkCondition(measured::kReadTimedOut612, 10004), ERROR_SEM_TIMEOUT},
    // The same sense before the time-out ran out: no answer, no time-out.
    {"Kernel61AhciEndBeforeTheTimeOut",
     checkCondition(measured::kReadTimedOut61Ahci, kIdentifyTimeoutMs - 1)},
    {"Kernel612EndBeforeTheTimeOut", checkCondition(measured::kReadTimedOut612, 4)},
    // ABORTED COMMAND with registers whose Status holds neither ERR nor DF.
    {"AbortedWithACompletedStatus",
     checkCondition(ataReturnSense(kAbortedCommand, 0x00, 0x00,
                                   regs(0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50)),
                    kIdentifyTimeoutMs),
     ERROR_SEM_TIMEOUT},
};

class LinuxAtaFailingSense : public LinuxAta,
                             public ::testing::WithParamInterface<FailingSenseCase> {};

TEST_P(LinuxAtaFailingSense, FailsTheRequestAndLeavesTheDataAlone) {
    SgAnswer answer = GetParam().answer;
    answer.dataIn = pattern(512, 0x5C); // what the kernel's buffer held
    fake.answers.push_back(answer);
    Bytes frame;
    const Answer a = identify(frame);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, GetParam().error);
    EXPECT_EQ(fake.sgCalls.size(), 1u);
    const Bytes sent =
        exFrame({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, ATA_FLAGS_DATA_IN, 512, 10);
    EXPECT_EQ(frame, sent);
}

INSTANTIATE_TEST_SUITE_P(Sense, LinuxAtaFailingSense, ::testing::ValuesIn(kFailingSense),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A command the kernel timed out fails whatever the frame, and hands nothing
// over: not the inline data area, not the caller's own buffer.

struct TimedOutCase {
    const char* name;
    DWORD ioctl;
    Bytes taskFile;
    USHORT flags;
    ULONG dataBytes;
    Bytes sense;
};

const TaskFileCase* taskFileNamed(const char* name) {
    for (const TaskFileCase& c : kTaskFiles)
        if (std::string(c.name) == name)
            return &c;
    return nullptr;
}

class LinuxAtaTimedOut : public LinuxAta, public ::testing::WithParamInterface<const char*> {};

// Each task file of the program that may run long, with 6.1's time-out
// answers of both controllers and 6.12's.
TEST_P(LinuxAtaTimedOut, FailsWithSemTimeoutAndHandsNothingOver) {
    const TaskFileCase* c = taskFileNamed(GetParam());
    ASSERT_NE(c, nullptr);
    const bool in = c->flags & ATA_FLAGS_DATA_IN;
    for (const Bytes& sense :
         {measured::kReadTimedOut61Ahci, measured::kReadTimedOut61PiixAfterAnother,
          measured::kReadTimedOut612}) {
        SCOPED_TRACE(::testing::PrintToString(sense));
        SgAnswer answer = checkCondition(sense, c->timeoutSeconds * 1000u + 3000);
        answer.dataIn = pattern(c->dataBytes, 0x5C);
        fake.answers.push_back(answer);
        Answer a;
        if (c->ioctl == IOCTL_ATA_PASS_THROUGH) {
            Bytes frame = exFrame(c->taskFile, c->flags, c->dataBytes, c->timeoutSeconds);
            std::fill(frame.begin() + kExHeader, frame.end(), 0xEE);
            const Bytes sent = frame;
            a = sendEx(frame, in ? kExHeader : DWORD(frame.size()),
                       in ? DWORD(frame.size()) : kExHeader);
            EXPECT_EQ(frame, sent);
        } else {
            Bytes buffer(c->dataBytes, 0xEE);
            ATA_PASS_THROUGH_DIRECT h =
                directHeader(c->taskFile, c->flags, buffer, c->timeoutSeconds);
            a = sendDirect(h);
            EXPECT_EQ(buffer, Bytes(c->dataBytes, 0xEE));
            EXPECT_EQ(h.DataTransferLength, c->dataBytes); // the header as sent
        }
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    }
}

INSTANTIATE_TEST_SUITE_P(EngineCommands, LinuxAtaTimedOut,
                         ::testing::Values("IdentifyDevice", "SecureEraseUnitAta",
                                           "SecureErasePrepareAta", "DownloadMicrocodeAta",
                                           "DownloadZentriaMicrocodeAta", "GetZentriaRevisionAta"),
                         [](const auto& info) { return std::string(info.param); });

// Whether a CHECK CONDITION without the drive's answer was a time-out: the
// kernel's duration against the frame's time-out (none: the block layer's 60 s).
struct DurationCase {
    ULONG timeoutSeconds;
    unsigned durationMs;
    DWORD error;
};

class LinuxAtaDurations : public LinuxAta, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(LinuxAtaDurations, TellATimeOutFromAnotherEnd) {
    fake.answers.push_back(checkCondition(measured::kReadTimedOut61Ahci, GetParam().durationMs));
    Bytes frame = exFrame({0, 0, 0, 0, 0, 0, 0xF3, 0}, 0, 0, GetParam().timeoutSeconds);
    const Answer a = sendEx(frame, kExHeader, kExHeader);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, LinuxAtaDurations,
                         ::testing::Values(DurationCase{10, 0, ERROR_IO_DEVICE},
                                           DurationCase{10, 9999, ERROR_IO_DEVICE},
                                           DurationCase{10, 10000, ERROR_SEM_TIMEOUT},
                                           DurationCase{1, 7004, ERROR_SEM_TIMEOUT},
                                           DurationCase{0, 59999, ERROR_IO_DEVICE},
                                           DurationCase{0, 60000, ERROR_SEM_TIMEOUT}));

// A drive's refusal stays a refusal, after its time-out too: the request goes
// through with the registers.
TEST_F(LinuxAta, RefusalAfterTheTimeOutIsStillTheDrivesAnswer) {
    fake.answers.push_back(checkCondition({0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04,
                                           0x41, 0xA0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                          kIdentifyTimeoutMs));
    Bytes frame;
    ASSERT_TRUE(identify(frame).ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], 0x41);
}

// ---------------------------------------------------------------------------
// Only what moved is handed over, and DataTransferLength says how much.

struct MovedCase {
    const char* name;
    SgAnswer answer;
    ULONG moved;
    uint8_t status; // the returned Status register
};

SgAnswer withResidual(SgAnswer a, int resid) {
    a.resid = resid;
    return a;
}

const MovedCase kMoved[] = {
    {"Good", withResidual(SgAnswer{}, 0), 512, 0x50},
    {"GoodShort", withResidual(SgAnswer{}, 500), 12, 0x50},
    {"GoodNothing", withResidual(SgAnswer{}, 512), 0, 0x50},
    // The kernel's residual cannot make more than the transfer.
    {"GoodNegativeResidual", withResidual(SgAnswer{}, -4), 512, 0x50},
    // A read the drive aborted (6.1's and 6.12's answers, resid 0): nothing moved.
    {"Aborted61", checkCondition(measured::kSmartWriteLogAborted61), 0, 0x41},
    {"Aborted612", checkCondition(measured::kSmartLogAborted612), 0, 0x41},
    // However much the kernel counts as moved, a refused read hands none over.
    {"AbortedWithResidual", withResidual(checkCondition(measured::kSmartLogAborted612), 256), 0,
     0x41},
};

class LinuxAtaMoved : public LinuxAta, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(LinuxAtaMoved, InlineDataIsOnlyWhatMoved) {
    SgAnswer answer = GetParam().answer;
    answer.dataIn = pattern(512, 0x33);
    fake.answers.push_back(answer);
    Bytes frame =
        exFrame({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, ATA_FLAGS_DATA_IN, 512, 10);
    std::fill(frame.begin() + kExHeader, frame.end(), 0xEE);
    const Answer a = sendEx(frame, kExHeader, DWORD(frame.size()));
    ASSERT_TRUE(a.ok) << a.error;
    const ULONG moved = GetParam().moved;
    EXPECT_EQ(headerOf(frame).DataTransferLength, moved);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskStatus], GetParam().status);
    EXPECT_EQ(a.returned, kExHeader + moved);
    Bytes want = pattern(512, 0x33);
    std::fill(want.begin() + moved, want.end(), 0xEE);
    EXPECT_EQ(Bytes(frame.begin() + kExHeader, frame.end()), want);
}

TEST_P(LinuxAtaMoved, DirectBufferGetsOnlyWhatMoved) {
    SgAnswer answer = GetParam().answer;
    answer.dataIn = pattern(512, 0x33);
    fake.answers.push_back(answer);
    Bytes buffer(512, 0xEE);
    ATA_PASS_THROUGH_DIRECT h =
        directHeader({0x04, 0, 0, 0, 0, 0, 0xFE, 0}, ATA_FLAGS_DATA_IN, buffer, 50);
    const Answer a = sendDirect(h);
    ASSERT_TRUE(a.ok) << a.error;
    const ULONG moved = GetParam().moved;
    EXPECT_EQ(h.DataTransferLength, moved);
    EXPECT_EQ(h.CurrentTaskFile[TaskStatus], GetParam().status);
    Bytes want = pattern(512, 0x33);
    std::fill(want.begin() + moved, want.end(), 0xEE);
    EXPECT_EQ(buffer, want);
}

INSTANTIATE_TEST_SUITE_P(Residuals, LinuxAtaMoved, ::testing::ValuesIn(kMoved),
                         [](const auto& info) { return std::string(info.param.name); });

// Data placed further behind the header: a read that moved nothing returns
// the header alone and leaves the data area, one that moved data lands there
// and returns through its end.
TEST_F(LinuxAta, DataFurtherOnReturnsThroughWhatMoved) {
    constexpr DWORD kOffset = 64;
    for (const ULONG moved : {0u, 512u}) {
        SCOPED_TRACE(moved);
        SgAnswer answer = moved ? SgAnswer{} : checkCondition(measured::kSmartLogAborted612);
        answer.dataIn = pattern(512, 0x33);
        fake.answers.push_back(answer);
        Bytes frame = exFrame({0, 0, 0, 0, 0, 0, 0xEC, 0}, ATA_FLAGS_DATA_IN, 512, 10, kOffset);
        std::fill(frame.begin() + kExHeader, frame.end(), 0xEE);
        const Answer a = sendEx(frame, kExHeader, DWORD(frame.size()));
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.returned, moved ? kOffset + moved : kExHeader);
        EXPECT_EQ(Bytes(frame.begin() + kExHeader, frame.begin() + kOffset),
                  Bytes(kOffset - kExHeader, 0xEE));
        EXPECT_EQ(Bytes(frame.begin() + kOffset, frame.end()),
                  moved ? pattern(512, 0x33) : Bytes(512, 0xEE));
    }
}

// ---------------------------------------------------------------------------
// The answers Debian 12's kernels gave in QEMU guests, command by command,
// through the whole back end (test_linux_measured_sense.h tells the commands).

struct MeasuredRun {
    const char* name;
    const Bytes& checkPowerMode;
    const Bytes& smartAborted;
    const Bytes& readAborted;
    const Bytes& readTimedOut;
    unsigned timedOutAfterMs;
};

const MeasuredRun kMeasuredRuns[] = {
    {"Kernel61Ahci", measured::kCheckPowerModeAhci, measured::kSmartAborted61Ahci,
     measured::kReadAborted61Ahci, measured::kReadTimedOut61Ahci, measured::kTimedOutAfterMs61Ahci},
    {"Kernel612Ahci", measured::kCheckPowerModeAhci, measured::kSmartAborted612Ahci,
     measured::kReadAborted612Ahci, measured::kReadTimedOut612, measured::kTimedOutAfterMs612Ahci},
    {"Kernel61Piix", measured::kCheckPowerModePiix, measured::kSmartAborted61Piix,
     measured::kReadAborted61Piix, measured::kReadTimedOut61Piix, measured::kTimedOutAfterMs61Piix},
    {"Kernel612Piix", measured::kCheckPowerModePiix, measured::kSmartAborted612Piix,
     measured::kReadAborted612Piix, measured::kReadTimedOut612, measured::kTimedOutAfterMs612Piix},
};

class LinuxAtaMeasured : public LinuxAta, public ::testing::WithParamInterface<MeasuredRun> {
protected:
    // The answer as measured, the kernel's data buffer as the read left it.
    void answerWith(const Bytes& sense, unsigned durationMs, bool read) {
        SgAnswer a = checkCondition(sense, durationMs);
        if (read)
            a.dataIn = pattern(4096, 0x5C);
        fake.answers.push_back(a);
    }
    // An 8-sector read in an EX frame, its data area filled with A5h.
    Bytes readFrame(const Bytes& taskFile, USHORT flags, ULONG timeout) {
        Bytes frame = exFrame(taskFile, ATA_FLAGS_DATA_IN | flags, 4096, timeout);
        std::fill(frame.begin() + kExHeader, frame.end(), 0xA5);
        return frame;
    }
};

TEST_P(LinuxAtaMeasured, EachCommandEndsAsTheDriveEndedIt) {
    const MeasuredRun& run = GetParam();

    answerWith(run.checkPowerMode, 0, false);
    Bytes power = exFrame({0, 0, 0, 0, 0, 0, 0xE5, 0}, 0, 0, 10);
    ASSERT_TRUE(sendEx(power, kExHeader, kExHeader).ok);
    EXPECT_EQ(taskFileOf(power)[TaskCount], 0xFF) << "active";
    EXPECT_EQ(taskFileOf(power)[TaskStatus], 0x50);
    EXPECT_EQ(fake.sgCalls.back().cdb[2], 0x20) << "CK_COND";

    answerWith(run.smartAborted, 36, false);
    Bytes smart = exFrame({0xEE, 0, 0, 0x4F, 0xC2, 0, 0xB0, 0}, 0, 0, 10);
    ASSERT_TRUE(sendEx(smart, kExHeader, kExHeader).ok) << "the drive's refusal";
    EXPECT_EQ(taskFileOf(smart)[TaskError], 0x04);
    EXPECT_EQ(taskFileOf(smart)[TaskStatus], 0x41);

    // Aborted: the request goes through with the registers, and none of the
    // bytes the kernel's buffer holds is handed over.
    answerWith(run.readAborted, 36, true);
    Bytes pastTheEnd =
        readFrame({0, 8, 0xB0, 0x44, 0xF2, 0x40, 0x24, 0}, ATA_FLAGS_48BIT_COMMAND, 10);
    const Answer aborted = sendEx(pastTheEnd, kExHeader, DWORD(pastTheEnd.size()));
    ASSERT_TRUE(aborted.ok) << aborted.error;
    EXPECT_EQ(taskFileOf(pastTheEnd)[TaskError], 0x04);
    EXPECT_EQ(taskFileOf(pastTheEnd)[TaskStatus], 0x41);
    EXPECT_EQ(headerOf(pastTheEnd).DataTransferLength, 0u);
    EXPECT_EQ(aborted.returned, kExHeader);
    EXPECT_EQ(Bytes(pastTheEnd.begin() + kExHeader, pastTheEnd.end()), Bytes(4096, 0xA5));

    // Timed out: the request fails with ERROR_SEM_TIMEOUT, the frame as sent.
    answerWith(run.readTimedOut, run.timedOutAfterMs, true);
    Bytes slow = readFrame({0, 8, 0, 0, 0, 0x40, 0x20, 0}, 0, 1);
    const Bytes sent = slow;
    const Answer timedOut = sendEx(slow, kExHeader, DWORD(slow.size()));
    EXPECT_FALSE(timedOut.ok);
    EXPECT_EQ(timedOut.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(slow, sent);
}

INSTANTIATE_TEST_SUITE_P(Debian12, LinuxAtaMeasured, ::testing::ValuesIn(kMeasuredRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Failed requests, as the Windows codes the engine logs.

struct FailureCase {
    const char* name;
    int errnoValue;
    unsigned short host;
    unsigned short driver;
    DWORD windowsError;
};

const FailureCase kFailures[] = {
    {"ErrnoPermission", EPERM, 0, 0, ERROR_ACCESS_DENIED},
    {"ErrnoAccess", EACCES, 0, 0, ERROR_ACCESS_DENIED},
    {"ErrnoNotTty", ENOTTY, 0, 0, ERROR_INVALID_FUNCTION},
    {"ErrnoNotSupported", EOPNOTSUPP, 0, 0, ERROR_INVALID_FUNCTION},
    {"ErrnoInvalid", EINVAL, 0, 0, ERROR_INVALID_PARAMETER},
    {"ErrnoNoMemory", ENOMEM, 0, 0, ERROR_NOT_ENOUGH_MEMORY},
    {"ErrnoNoDevice", ENODEV, 0, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"ErrnoNoSuchAddress", ENXIO, 0, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"ErrnoTimedOut", ETIMEDOUT, 0, 0, ERROR_SEM_TIMEOUT},
    {"ErrnoIo", EIO, 0, 0, ERROR_IO_DEVICE},
    {"ErrnoOther", EBUSY, 0, 0, ERROR_IO_DEVICE},
    {"HostTimeOut", 0, 0x03, 0, ERROR_SEM_TIMEOUT},
    {"DriverTimeout", 0, 0, 0x06, ERROR_SEM_TIMEOUT},
    {"HostNoConnect", 0, 0x01, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"HostBadTarget", 0, 0x04, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"HostTransportDisrupted", 0, 0x0E, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"HostError", 0, 0x07, 0, ERROR_IO_DEVICE},
    {"HostReset", 0, 0x08, 0, ERROR_IO_DEVICE},
    {"DriverHard", 0, 0, 0x07, ERROR_IO_DEVICE},
};

class LinuxAtaFailures : public LinuxAta, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LinuxAtaFailures, MapToTheWindowsCode) {
    SgAnswer a = FakeSystem::completed(Registers{});
    a.errnoValue = GetParam().errnoValue;
    a.host = GetParam().host;
    a.driver = GetParam().driver;
    fake.answers.push_back(a);
    Bytes frame;
    const Answer answer = identify(frame);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, GetParam().windowsError);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LinuxAtaFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxAta, DriverSenseWithCheckConditionIsNoFailure) {
    SgAnswer a = FakeSystem::completed(regs(0, 1, 0, 0, 0, 0, 0x50));
    a.driver = kDriverSense;
    fake.answers.push_back(a);
    Bytes frame;
    EXPECT_TRUE(identify(frame).ok);
}

TEST_F(LinuxAta, FailedReadLeavesTheFrameAsSent) {
    SgAnswer a;
    a.errnoValue = EIO;
    a.dataIn = pattern(512, 9);
    fake.answers.push_back(a);
    Bytes frame;
    ASSERT_FALSE(identify(frame).ok);
    const Bytes sent =
        exFrame({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, ATA_FLAGS_DATA_IN, 512, 10);
    EXPECT_EQ(frame, sent);
}

// ---------------------------------------------------------------------------
// Time-outs pass through in seconds.

struct TimeoutCase {
    ULONG seconds;
    unsigned milliseconds;
};

class LinuxAtaTimeouts : public LinuxAta, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(LinuxAtaTimeouts, BecomeMilliseconds) {
    Bytes frame = exFrame({0, 0, 0, 0, 0, 0, 0xF3, 0}, 0, 0, GetParam().seconds);
    ASSERT_TRUE(sendEx(frame, kExHeader, kExHeader).ok);
    EXPECT_EQ(fake.sgCalls.at(0).timeoutMs, GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Seconds, LinuxAtaTimeouts,
                         ::testing::Values(TimeoutCase{0, 0}, TimeoutCase{1, 1000},
                                           TimeoutCase{100, 100000},
                                           TimeoutCase{4294967, 4294967000u},
                                           TimeoutCase{4294968, UINT_MAX},
                                           TimeoutCase{0xFFFFFFFFu, UINT_MAX}));

// ---------------------------------------------------------------------------
// Frames refused before anything is sent, as the port driver refuses them.

struct BadFrameCase {
    const char* name;
    void (*spoil)(ATA_PASS_THROUGH_EX& h);
    DWORD inBytes;
    DWORD outBytes;
};

const BadFrameCase kBadFrames[] = {
    {"WrongLength", [](ATA_PASS_THROUGH_EX& h) { h.Length = 48; }, 40, 552},
    {"BothDirections", [](ATA_PASS_THROUGH_EX& h) { h.AtaFlags |= ATA_FLAGS_DATA_OUT; }, 40, 552},
    {"PartialSector", [](ATA_PASS_THROUGH_EX& h) { h.DataTransferLength = 500; }, 40, 552},
    {"LongerThanTheAdapterTakes",
     [](ATA_PASS_THROUGH_EX& h) { h.DataTransferLength = 64 * 1024 * 1024; }, 40, 552},
    {"DataWithoutDirection", [](ATA_PASS_THROUGH_EX& h) { h.AtaFlags = 0; }, 40, 552},
    {"DataInsideTheHeader", [](ATA_PASS_THROUGH_EX& h) { h.DataBufferOffset = 20; }, 40, 552},
    {"DataPastTheOutput", [](ATA_PASS_THROUGH_EX& h) {}, 40, 551},
    {"DataOffsetPastTheOutput", [](ATA_PASS_THROUGH_EX& h) { h.DataBufferOffset = 41; }, 40, 552},
    {"ShortInput", [](ATA_PASS_THROUGH_EX& h) {}, 39, 552},
    {"ShortOutput", [](ATA_PASS_THROUGH_EX& h) {}, 40, 39},
};

class LinuxAtaBadFrames : public LinuxAta, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(LinuxAtaBadFrames, AreRefusedWithInvalidParameter) {
    Bytes frame = exFrame({0, 1, 0, 0, 0, 0, 0xEC, 0}, ATA_FLAGS_DATA_IN, 512, 10);
    ATA_PASS_THROUGH_EX h = headerOf(frame);
    GetParam().spoil(h);
    std::memcpy(frame.data(), &h, kExHeader);
    const Answer a = sendEx(frame, GetParam().inBytes, GetParam().outBytes);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake.sgCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, LinuxAtaBadFrames, ::testing::ValuesIn(kBadFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxAta, DataOutMustLieInsideTheInput) {
    Bytes frame = exFrame({0xD6, 1, 0xE0, 0x4F, 0xC2, 0, 0xB0, 0}, ATA_FLAGS_DATA_OUT, 512, 10);
    const Answer a = sendEx(frame, 551, kExHeader);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake.sgCalls.empty());
}

TEST_F(LinuxAta, DirectFrameNeedsItsLengthAndBuffer) {
    ATA_PASS_THROUGH_DIRECT h{};
    h.Length = kDirectHeader;
    h.AtaFlags = ATA_FLAGS_DATA_IN;
    h.DataTransferLength = 512;
    h.TimeOutValue = 10;
    h.DataBuffer = nullptr;
    EXPECT_EQ(
        control(drive, IOCTL_ATA_PASS_THROUGH_DIRECT, &h, kDirectHeader, &h, kDirectHeader).error,
        static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Bytes buffer(512);
    h.DataBuffer = buffer.data();
    h.Length = kExHeader; // the inline form's length
    EXPECT_EQ(
        control(drive, IOCTL_ATA_PASS_THROUGH_DIRECT, &h, kDirectHeader, &h, kDirectHeader).error,
        static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake.sgCalls.empty());
}

TEST_F(LinuxAta, TransferLimitComesFromTheQueue) {
    DiskLayout d;
    d.name = "sdb";
    d.hostPath = sataPath(2);
    d.maxHwSectorsKb = "64";
    tree.addDisk(d);
    HANDLE small = openDrive(1);
    Bytes frame = exFrame({3, 0x81, 0, 0, 0, 0, 0x92, 0}, ATA_FLAGS_DATA_OUT, 129 * 512, 60);
    EXPECT_EQ(control(small, IOCTL_ATA_PASS_THROUGH, frame.data(), DWORD(frame.size()),
                      frame.data(), kExHeader)
                  .error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    frame = exFrame({3, 0x80, 0, 0, 0, 0, 0x92, 0}, ATA_FLAGS_DATA_OUT, 64 * 1024, 60);
    EXPECT_TRUE(control(small, IOCTL_ATA_PASS_THROUGH, frame.data(), DWORD(frame.size()),
                        frame.data(), kExHeader)
                    .ok);
}

TEST_F(LinuxAta, CommandsGoToTheDrivesOwnNode) {
    addSataDisk("sdb", 2);
    HANDLE second = openDrive(1);
    Bytes frame = exFrame({0, 0, 0, 0, 0, 0, 0xF3, 0}, 0, 0, 10);
    ASSERT_TRUE(
        control(second, IOCTL_ATA_PASS_THROUGH, frame.data(), kExHeader, frame.data(), kExHeader)
            .ok);
    ASSERT_EQ(fake.opens.size(), 2u);
    EXPECT_EQ(fake.opens[1].path, (tree.root() / "dev" / "sdb").string());
    EXPECT_EQ(fake.sgCalls.at(0).fd, 102);
}

} // namespace
