// DiagUnlockSendScsi and DiagUnlockSendAta: the unlock sector as the drive
// receives it (built from the caller's sector, whose first half never goes
// out), the frames, their time-outs and lengths, and the error line.
#include "CommandFixture.h"
#include "ProbeBackend.h"

#include <array>

namespace {

using simulated::Fault;
using simulated::FaultMatch;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSmartWriteLog[8] = {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00};
constexpr uint8_t kSatSmartWriteLog[16] = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00,
                                           0xE0, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};

enum class Form { Scsi, Ata };

struct FormCase {
    const char* name;
    Form form;
    DWORD ioctl;
    size_t headerBytes;
    uint32_t timeout;
};

const FormCase kForms[] = {
    {"Scsi", Form::Scsi, IOCTL_SCSI_PASS_THROUGH, 44, 100},
    {"Ata", Form::Ata, IOCTL_ATA_PASS_THROUGH, 40, 50},
};

// A caller's sector with something in every byte, so that what the command
// keeps and what it replaces both show.
std::array<uint8_t, 512> callerSector() {
    std::array<uint8_t, 512> s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(0xA5 ^ (i * 13));
    return s;
}

bool send(DriveCommands& commands, Form form, HANDLE drive, const uint8_t* sector) {
    return form == Form::Scsi ? commands.DiagUnlockSendScsi(drive, sector)
                              : commands.DiagUnlockSendAta(drive, sector);
}

class DiagUnlockSendTest : public CommandTest, public ::testing::WithParamInterface<FormCase> {
protected:
    // The single pass-through request the command made.
    simulated::RecordedRequest onlyRequest() {
        const auto r = requests();
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? simulated::RecordedRequest{} : r[0];
    }
};

TEST_P(DiagUnlockSendTest, SendsTheUnlockSectorBuiltFromTheCallersAnswer) {
    const FormCase& c = GetParam();
    openDrive();
    const std::array<uint8_t, 512> sector = callerSector();
    const std::array<uint8_t, 512> before = sector;
    ASSERT_TRUE(send(commands, c.form, handle, sector.data()));
    EXPECT_EQ(sector, before) << "the caller's sector is left as it was";

    const simulated::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.code, c.ioctl);
    ASSERT_EQ(r.input.size(), c.headerBytes + 512);
    const Bytes data = slice(r.input, c.headerBytes, 512);
    EXPECT_EQ(slice(data, 0, 4), (Bytes{0x01, 0xC0, 0x01, 0x00}));
    EXPECT_EQ(slice(data, 4, 252), Bytes(252, 0));
    EXPECT_EQ(slice(data, 256, 256), Bytes(sector.begin() + 256, sector.end()));
    EXPECT_EQ(logText(), QString());
}

TEST_P(DiagUnlockSendTest, HeaderFieldsOfTheFrame) {
    const FormCase& c = GetParam();
    openDrive();
    const std::array<uint8_t, 512> sector = callerSector();
    ASSERT_TRUE(send(commands, c.form, handle, sector.data()));
    const Bytes in = onlyRequest().input;
    ASSERT_GE(in.size(), c.headerBytes);
    if (c.form == Form::Scsi) {
        EXPECT_EQ(le16(in, 0), 44) << "Length";
        EXPECT_EQ(in[2], 0) << "ScsiStatus";
        EXPECT_EQ(in[6], 16) << "CdbLength";
        EXPECT_EQ(in[7], 0) << "SenseInfoLength";
        EXPECT_EQ(in[8], SCSI_IOCTL_DATA_OUT) << "DataIn";
        EXPECT_EQ(le32(in, 12), 512u) << "DataTransferLength";
        EXPECT_EQ(le32(in, 16), 100u) << "TimeOutValue";
        EXPECT_EQ(le32(in, 20), 44u) << "DataBufferOffset";
        EXPECT_EQ(le32(in, 24), 0u) << "SenseInfoOffset";
        EXPECT_EQ(slice(in, 28, 16), Bytes(kSatSmartWriteLog, kSatSmartWriteLog + 16));
    } else {
        EXPECT_EQ(le16(in, 0), 40) << "Length";
        EXPECT_EQ(le16(in, 2), ATA_FLAGS_DATA_OUT) << "AtaFlags";
        EXPECT_EQ(slice(in, 4, 4), Bytes(4, 0)) << "PathId, TargetId, Lun, reserved";
        EXPECT_EQ(le32(in, 8), 512u) << "DataTransferLength";
        EXPECT_EQ(le32(in, 12), 50u) << "TimeOutValue";
        EXPECT_EQ(le32(in, 16), 0u) << "ReservedAsUlong";
        EXPECT_EQ(le32(in, 20), 40u) << "DataBufferOffset";
        EXPECT_EQ(slice(in, 24, 8), Bytes(8, 0)) << "PreviousTaskFile";
        EXPECT_EQ(slice(in, 32, 8), Bytes(kSmartWriteLog, kSmartWriteLog + 8));
    }
}

TEST_P(DiagUnlockSendTest, ADriveRefusingTheAnswerIsStillASentRequest) {
    // No challenge was handed out: the drive refuses the sector (ABRT, or
    // CHECK CONDITION through SAT), which the command does not look at.
    openDrive();
    const std::array<uint8_t, 512> sector = callerSector();
    EXPECT_TRUE(send(commands, GetParam().form, handle, sector.data()));
    const simulated::RecordedRequest r = onlyRequest();
    EXPECT_TRUE(r.succeeded);
    if (GetParam().form == Form::Scsi)
        EXPECT_EQ(r.output.at(2), SCSISTAT_CHECK_CONDITION) << "ScsiStatus";
    else
        EXPECT_EQ(r.output.at(32), 0x04) << "Error register: ABRT";
    EXPECT_EQ(logText(), QString());
}

TEST_P(DiagUnlockSendTest, AFailedRequestWritesTheErrorLineInDecimal) {
    openDrive();
    FaultMatch match;
    match.ioctl = GetParam().ioctl;
    Fault fault;
    fault.kind = Fault::FailRequest;
    fault.windowsError = 31; // "21" in base 15: the base shows
    drive->addFault(match, fault);
    const std::array<uint8_t, 512> sector = callerSector();
    EXPECT_FALSE(send(commands, GetParam().form, handle, sector.data()));
    EXPECT_EQ(logText(), QString("DiagUnlock ERROR DiagUnlock ioctl fail 31\r\n"));
}

TEST_P(DiagUnlockSendTest, ADriveThatTimesOutFailsAfterTheFramesTimeOut) {
    openDrive();
    FaultMatch match;
    match.ioctl = GetParam().ioctl;
    Fault fault;
    fault.kind = Fault::Timeout;
    drive->addFault(match, fault);
    const std::array<uint8_t, 512> sector = callerSector();
    EXPECT_FALSE(send(commands, GetParam().form, handle, sector.data()));
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{GetParam().timeout * 1000}));
    EXPECT_EQ(logText(), QString("DiagUnlock ERROR DiagUnlock ioctl fail 121\r\n"));
}

TEST_P(DiagUnlockSendTest, NoSectorNothingSent) {
    openDrive();
    EXPECT_FALSE(send(commands, GetParam().form, handle, nullptr));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(logText(), QString("DiagUnlock ERROR DiagUnlock ioctl fail 87\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Forms, DiagUnlockSendTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(CommandTest, DiagUnlockSendAtaToASCSIOnlyPortFailsWithItsError) {
    description.acceptsAtaPassThrough = false;
    openDrive();
    const std::array<uint8_t, 512> sector = callerSector();
    EXPECT_FALSE(commands.DiagUnlockSendAta(handle, sector.data()));
    EXPECT_EQ(logText(), QString("DiagUnlock ERROR DiagUnlock ioctl fail 1\r\n"));
}

// What the simulated record does not show: the output lengths and the frame
// living on the platform heap for the call.
class DiagUnlockLengthsTest : public ProbeDriveTest<> {
protected:
    void SetUp() override {
        ProbeDriveTest::SetUp();
        baseline = platform::liveHeapAllocations();
    }
    void TearDown() override {
        EXPECT_EQ(platform::liveHeapAllocations(), baseline) << "the frame is freed";
        ProbeDriveTest::TearDown();
    }
    int baseline = 0;
};

TEST_F(DiagUnlockLengthsTest, ScsiFrameGoesInAndOutWhole) {
    const std::array<uint8_t, 512> sector = callerSector();
    ASSERT_TRUE(commands.DiagUnlockSendScsi(handle, sector.data()));
    ASSERT_EQ(backend.device->seen.size(), 1u);
    EXPECT_EQ(backend.device->seen[0].code, IOCTL_SCSI_PASS_THROUGH);
    EXPECT_EQ(backend.device->seen[0].inSize, 556u);
    EXPECT_EQ(backend.device->seen[0].outSize, 556u);
    EXPECT_EQ(backend.device->liveDuringCall, baseline + 1);
}

TEST_F(DiagUnlockLengthsTest, AtaFrameInWholeOutHeaderOnly) {
    const std::array<uint8_t, 512> sector = callerSector();
    ASSERT_TRUE(commands.DiagUnlockSendAta(handle, sector.data()));
    ASSERT_EQ(backend.device->seen.size(), 1u);
    EXPECT_EQ(backend.device->seen[0].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_EQ(backend.device->seen[0].inSize, 552u);
    EXPECT_EQ(backend.device->seen[0].outSize, 40u);
    EXPECT_EQ(backend.device->liveDuringCall, baseline + 1);
}

} // namespace
