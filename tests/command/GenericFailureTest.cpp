// The failure paths of the generic commands: results, log lines and the
// caller's buffer, with the faults injected in the simulated drive.
#include "CommandFixture.h"

#include <array>

namespace {

using simulated::Fault;
using simulated::FaultMatch;

constexpr uint8_t kRead = 0;
constexpr uint8_t kWrite = 1;
constexpr uint8_t kFill = 0xEE;

constexpr std::array<uint8_t, 16> kIdentifyTaskFile = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xEC, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 16> kWriteLogTaskFile = {
    0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, 16> kSatIdentify = {0x85, 0x08, 0x0E, 0, 0, 0,    0x01, 0,
                                                  0,    0,    0,    0, 0, 0xA0, 0xEC, 0};
constexpr std::array<uint8_t, 16> kSatWriteLog = {0x85, 0x0A, 0x06, 0, 0xD6, 0,    0x01, 0,
                                                  0xE0, 0,    0x4F, 0, 0xC2, 0xA0, 0xB0, 0};
constexpr uint8_t kPayload[8] = {1, 2, 3, 4, 5, 6, 7, 8};

enum class Form { Ata, Scsi };
// The caller's buffer after the call: as it was (every failure and refusal
// leaves it so), or the zero sector a drive returned.
enum class Buffer { Untouched, ZeroSector };

struct FailureCase {
    const char* label;
    Form form;
    uint8_t direction;
    Fault::Kind kind;
    DWORD windowsError;
    uint8_t errorRegister;
    double result;
    const char* line; // the whole log text
    Buffer after;
    uint32_t transferBytes = 0; // a ShortTransfer fault: the bytes the read moves
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class GenericFailureTest : public CommandTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    double send(const FailureCase& c, uint8_t* buffer) {
        if (c.form == Form::Ata)
            return commands.DriveCommandAta(
                handle, (c.direction == kRead ? kIdentifyTaskFile : kWriteLogTaskFile).data(), 10,
                1, buffer, c.direction);
        return commands.DriveCommandScsi(
            handle, (c.direction == kRead ? kSatIdentify : kSatWriteLog).data(), kPayload, 10, 1,
            buffer, c.direction);
    }
};

TEST_P(GenericFailureTest, ResultLineAndBuffer) {
    const FailureCase& c = GetParam();
    openDrive();
    Fault fault;
    fault.kind = c.kind;
    fault.windowsError = c.windowsError;
    fault.errorRegister = c.errorRegister;
    fault.transferBytes = c.transferBytes;
    FaultMatch match;
    match.ataCommand = c.direction == kRead ? 0xEC : 0xB0;
    drive->addFault(match, fault);

    std::array<uint8_t, 512> buffer{};
    buffer.fill(kFill);
    EXPECT_EQ(send(c, buffer.data()), c.result);
    EXPECT_EQ(logText(), QString::fromLatin1(c.line));
    const uint8_t expected = c.after == Buffer::Untouched ? kFill : 0;
    for (uint8_t b : buffer)
        ASSERT_EQ(b, expected) << (c.after == Buffer::Untouched
                                       ? "the caller's buffer must stay as it was"
                                       : "a read hands over the returned sector");
    EXPECT_EQ(requests().size(), 1u) << "nothing is retried here";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GenericFailureTest,
    ::testing::Values(
        // Error codes in base 15: 1117 = 4e7, 87 = 5c, 5 = 5, 31 = 21, 121 = 81, 1167 = 52c.
        FailureCase{"AtaReadFails1117", Form::Ata, kRead, Fault::FailRequest, 1117, 0, 1117,
                    "DriveCommand failed: errorcode4e7\r\n", Buffer::Untouched},
        FailureCase{"AtaReadFails87", Form::Ata, kRead, Fault::FailRequest, 87, 0, 87,
                    "DriveCommand failed: errorcode5c\r\n", Buffer::Untouched},
        FailureCase{"AtaReadFails5", Form::Ata, kRead, Fault::FailRequest, 5, 0, 5,
                    "DriveCommand failed: errorcode5\r\n", Buffer::Untouched},
        FailureCase{"AtaReadTimesOut", Form::Ata, kRead, Fault::Timeout, 0, 0, 121,
                    "DriveCommand failed: errorcode81\r\n", Buffer::Untouched},
        // A read the drive aborted (ERR in Status) hands over no sector: the
        // Error register's line, result 1.
        FailureCase{"AtaReadAborted", Form::Ata, kRead, Fault::ErrorRegister, 0, 0x04, 1,
                    "DriveCommand ERROR taskfile status4\r\n", Buffer::Untouched},
        FailureCase{"AtaReadUncorrectable", Form::Ata, kRead, Fault::ErrorRegister, 0, 0x40, 1,
                    "DriveCommand ERROR taskfile status44\r\n", Buffer::Untouched},
        // A read that completed (Status 50h, Error 0) but moved less than the
        // sector hands none of it over: it fails as an aborted read does.
        FailureCase{"AtaReadMovedNothing", Form::Ata, kRead, Fault::ShortTransfer, 0, 0, 1,
                    "DriveCommand ERROR taskfile status0\r\n", Buffer::Untouched, 0},
        FailureCase{"AtaReadMovedPartOfTheSector", Form::Ata, kRead, Fault::ShortTransfer, 0, 0, 1,
                    "DriveCommand ERROR taskfile status0\r\n", Buffer::Untouched, 511},
        // 51h = 81 = 56 in base 15.
        FailureCase{"AtaWriteErrorRegister", Form::Ata, kWrite, Fault::ErrorRegister, 0, 0x51, 1,
                    "DriveCommand ERROR taskfile status56\r\n", Buffer::Untouched},
        FailureCase{"AtaWriteAbort", Form::Ata, kWrite, Fault::ErrorRegister, 0, 0x04, 1,
                    "DriveCommand ERROR taskfile status4\r\n", Buffer::Untouched},
        // Failing in the driver: the code, not 1, and only the failed line.
        FailureCase{"AtaWriteFailsInDriver", Form::Ata, kWrite, Fault::FailRequest, 31, 0, 31,
                    "DriveCommand failed: errorcode21\r\n", Buffer::Untouched},
        FailureCase{"ScsiReadFails1117", Form::Scsi, kRead, Fault::FailRequest, 1117, 0, 1117,
                    "DriveCommand failed: errorcode4e7\r\n", Buffer::Untouched},
        FailureCase{"ScsiWriteFails1167", Form::Scsi, kWrite, Fault::FailRequest, 1167, 0, 1167,
                    "DriveCommand failed: errorcode52c\r\n", Buffer::Untouched},
        // A SAT translator's CHECK CONDITION (status 2) is a refusal, not data.
        FailureCase{"ScsiReadCheckCondition", Form::Scsi, kRead, Fault::ErrorRegister, 0, 0x04, 1,
                    "DriveCommand ERROR scsi status2\r\n", Buffer::Untouched},
        // GOOD with less than the sector moved: the status line, result 1.
        FailureCase{"ScsiReadMovedNothing", Form::Scsi, kRead, Fault::ShortTransfer, 0, 0, 1,
                    "DriveCommand ERROR scsi status0\r\n", Buffer::Untouched, 0},
        FailureCase{"ScsiReadMovedPartOfTheSector", Form::Scsi, kRead, Fault::ShortTransfer, 0, 0,
                    1, "DriveCommand ERROR scsi status0\r\n", Buffer::Untouched, 256},
        FailureCase{"ScsiWriteCheckCondition", Form::Scsi, kWrite, Fault::ErrorRegister, 0, 0x04, 1,
                    "DriveCommand ERROR scsi status2\r\n", Buffer::Untouched}),
    [](const auto& info) { return std::string(info.param.label); });

// Without a log the commands behave the same and write nothing.
TEST_F(CommandTest, NoLogSameResultsNoLines) {
    openDrive();
    commands.log = nullptr;
    Fault fault;
    fault.windowsError = 1117;
    drive->addFault(FaultMatch{}, fault);
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(
        commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 10, 1, buffer.data(), kRead),
        1117);
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), kPayload, 10, 1, buffer.data(),
                                        kRead),
              1117);
    EXPECT_EQ(logBytes(), QByteArray());
}

// An ATA sector count other than one is refused before anything is sent;
// the SCSI form ignores the count.
class SectorCountTest : public CommandTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SectorCountTest, AtaRefusesScsiIgnores) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    buffer.fill(kFill);
    EXPECT_EQ(commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 10, GetParam(),
                                       buffer.data(), kRead),
              87);
    EXPECT_EQ(commands.DriveCommandAta(handle, kWriteLogTaskFile.data(), 10, GetParam(),
                                       buffer.data(), kWrite),
              87);
    EXPECT_TRUE(requests().empty());
    for (uint8_t b : buffer)
        ASSERT_EQ(b, kFill);
    EXPECT_EQ(logText(), QStringLiteral("DriveCommand failed: errorcode5c\r\n"
                                        "DriveCommand failed: errorcode5c\r\n"));

    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), kPayload, 10, GetParam(),
                                        buffer.data(), kRead),
              0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(le32(requests()[0].input, 12), 512u);
}

INSTANTIATE_TEST_SUITE_P(Counts, SectorCountTest, ::testing::Values(0u, 2u, 0xFFFFFFFFu));

// Missing buffers are refused as invalid, not dereferenced.
TEST_F(CommandTest, MissingBuffersAreRefused) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(commands.DriveCommandAta(handle, nullptr, 10, 1, buffer.data(), kRead), 87);
    EXPECT_EQ(commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 10, 1, nullptr, kRead),
              87);
    EXPECT_EQ(commands.DriveCommandScsi(handle, nullptr, kPayload, 10, 1, buffer.data(), kRead),
              87);
    EXPECT_EQ(
        commands.DriveCommandScsi(handle, kSatIdentify.data(), kPayload, 10, 1, nullptr, kRead),
        87);
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatWriteLog.data(), nullptr, 10, 1, buffer.data(),
                                        kWrite),
              87);
    EXPECT_TRUE(requests().empty());
    // A write needs no caller's buffer.
    commands.DriveCommandAta(handle, kWriteLogTaskFile.data(), 10, 1, nullptr, kWrite);
    commands.DriveCommandScsi(handle, kSatWriteLog.data(), kPayload, 10, 1, nullptr, kWrite);
    EXPECT_EQ(requests().size(), 2u);
}

// A handle that is no open drive: the platform's error code comes back.
TEST_F(CommandTest, InvalidHandleGivesItsErrorCode) {
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(commands.DriveCommandAta(INVALID_HANDLE_VALUE, kIdentifyTaskFile.data(), 10, 1,
                                       buffer.data(), kRead),
              6);
    EXPECT_EQ(logText(), QStringLiteral("DriveCommand failed: errorcode6\r\n"));
}

} // namespace

namespace {

// A drive that does not answer in time: the ATA form waits the caller's
// time-out, the SCSI form its fixed 100 seconds.
TEST_F(CommandTest, TimeOutsAsTheDriveWaitsThem) {
    openDrive();
    Fault fault;
    fault.kind = Fault::Timeout;
    drive->addFault(FaultMatch{}, fault);
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(
        commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 7, 1, buffer.data(), kRead),
        ERROR_SEM_TIMEOUT);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>({7000}));
    clock.clearSleeps();
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), kPayload, 7, 1, buffer.data(),
                                        kRead),
              ERROR_SEM_TIMEOUT);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>({100000}));
    EXPECT_EQ(logText(), QStringLiteral("DriveCommand failed: errorcode81\r\n"
                                        "DriveCommand failed: errorcode81\r\n"));
}

} // namespace
