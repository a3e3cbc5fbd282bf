// The frames of the generic commands as the drive receives them, byte for
// byte, read from the simulated drive's request record.
#include "CommandFixture.h"

#include "command/SatPassThrough.h"

#include <array>

namespace {

using simulated::RecordedRequest;

// Direction argument of both generic commands. The SCSI header turns it round: a read (0) must
// give DataIn 1 and a write (1) DataIn 0.
constexpr uint8_t kRead = 0;
constexpr uint8_t kWrite = 1;

// IDENTIFY DEVICE: count 1, device A0h, command ECh; reserved byte 7 set to
// see that it is copied too.
constexpr std::array<uint8_t, 16> kIdentifyTaskFile = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xEC, 0x5A, 0, 0, 0, 0, 0, 0, 0, 0};
// SMART WRITE LOG to the SCT command log (E0h), with an 8-byte payload.
constexpr std::array<uint8_t, 16> kWriteLogTaskFile = {
    0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// SAT PIO Data-In IDENTIFY DEVICE, written out as the drive expects it.
constexpr std::array<uint8_t, 16> kSatIdentify = {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xEC, 0x00};
// SAT PIO Data-Out SMART WRITE LOG to E0h.
constexpr std::array<uint8_t, 16> kSatWriteLog = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00,
                                                  0xE0, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0xB0, 0x00};

// Copies a raw range into a vector so that it can be compared with slice() and both sides are
// printed on a mismatch.
std::vector<uint8_t> bytesOf(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

// The 40-byte ATA_PASS_THROUGH_EX header, field by field at its 32-bit offsets.
void expectAtaHeader(const std::vector<uint8_t>& in, uint16_t flags, uint32_t timeout,
                     const uint8_t* taskFile) {
    // A fatal assertion in a helper leaves only the helper, and the calling test runs on. Here it
    // keeps the fixed offsets below from being read out of a short record.
    ASSERT_GE(in.size(), 40u);
    // Length counts the header alone, so it stays 40 even when a write sends 552 bytes.
    EXPECT_EQ(le16(in, 0), 40) << "Length";
    // 02h marks data in and 04h data out; the DRDY bit (01h) must be clear.
    EXPECT_EQ(le16(in, 2), flags) << "AtaFlags";
    EXPECT_EQ(in[4], 0) << "PathId";
    EXPECT_EQ(in[5], 0) << "TargetId";
    EXPECT_EQ(in[6], 0) << "Lun";
    EXPECT_EQ(in[7], 0) << "ReservedAsUchar";
    EXPECT_EQ(le32(in, 8), 512u) << "DataTransferLength";
    EXPECT_EQ(le32(in, 12), timeout) << "TimeOutValue";
    EXPECT_EQ(le32(in, 16), 0u) << "ReservedAsUlong";
    // The sector follows the header without a gap, so a frame with data is 40 + 512 = 552 bytes.
    EXPECT_EQ(le32(in, 20), 40u) << "DataBufferOffset";
    EXPECT_EQ(slice(in, 24, 8), std::vector<uint8_t>(8, 0)) << "PreviousTaskFile";
    // Only the first eight bytes of the 16-byte argument belong here; a write's bytes 8 to 15 go
    // into the data sector instead.
    EXPECT_EQ(slice(in, 32, 8), bytesOf(taskFile, 8)) << "CurrentTaskFile";
}

// The 44-byte SCSI_PASS_THROUGH header.
void expectScsiHeader(const std::vector<uint8_t>& in, uint8_t dataIn, const uint8_t* cdb) {
    ASSERT_GE(in.size(), 44u);
    EXPECT_EQ(le16(in, 0), 44) << "Length";
    EXPECT_EQ(in[2], 0) << "ScsiStatus";
    EXPECT_EQ(in[3], 0) << "PathId";
    EXPECT_EQ(in[4], 0) << "TargetId";
    EXPECT_EQ(in[5], 0) << "Lun";
    EXPECT_EQ(in[6], 16) << "CdbLength";
    // No sense data is requested, hence the zero sense offset at 24 as well.
    EXPECT_EQ(in[7], 0) << "SenseInfoLength";
    EXPECT_EQ(in[8], dataIn) << "DataIn";
    // DataIn is a single byte at 8 and the next 32-bit field is aligned to 12, which leaves bytes
    // 9 to 11 unused. They must still go out as zeros.
    EXPECT_EQ(slice(in, 9, 3), std::vector<uint8_t>(3, 0)) << "padding";
    EXPECT_EQ(le32(in, 12), 512u) << "DataTransferLength";
    // Fixed for this form, whatever time-out the caller passed.
    EXPECT_EQ(le32(in, 16), 100u) << "TimeOutValue";
    EXPECT_EQ(le32(in, 20), 44u) << "DataBufferOffset";
    EXPECT_EQ(le32(in, 24), 0u) << "SenseInfoOffset";
    EXPECT_EQ(slice(in, 28, 16), bytesOf(cdb, 16)) << "Cdb";
}

// The data sector of a write: 8 bytes, then zeros.
void expectPayloadSector(const std::vector<uint8_t>& in, size_t at, const uint8_t* payload) {
    // The size is exact: a full sector goes out although only eight of its bytes carry payload.
    ASSERT_EQ(in.size(), at + 512);
    EXPECT_EQ(slice(in, at, 8), bytesOf(payload, 8));
    // The remaining 512 - 8 = 504 bytes must be zero, which shows both a copy that runs too far
    // and a frame that was not cleared.
    EXPECT_EQ(slice(in, at + 8, 504), std::vector<uint8_t>(504, 0));
}

using GenericFrameTest = CommandTest;

TEST_F(GenericFrameTest, AtaReadSendsHeaderOnlyAndHandsOverTheSector) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    // A fill that differs from zero, so a sector handed over can be told from a buffer left alone.
    buffer.fill(0xEE);
    EXPECT_EQ(
        commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 7, 1, buffer.data(), kRead), 0);

    const std::vector<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // Written as a number so that the test does not lean on the header's macro: device type 4 <<
    // 16, read and write access 3 << 14, function 40Bh << 2, buffered method 0.
    EXPECT_EQ(sent[0].code, 0x4D02Cu) << "IOCTL_ATA_PASS_THROUGH";
    EXPECT_EQ(sent[0].input.size(), 40u) << "the header alone goes in";
    expectAtaHeader(sent[0].input, 0x02, 7, kIdentifyTaskFile.data());
    ASSERT_EQ(sent[0].output.size(), 552u) << "header and sector come back";
    // The record shows what the drive returned, the next check what the command copied to the
    // caller; a mismatch in only one tells which side is wrong.
    EXPECT_EQ(slice(sent[0].output, 40, 512),
              std::vector<uint8_t>(description.identify.begin(), description.identify.end()));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), description.identify.begin()));
    EXPECT_EQ(logText(), QString());
}

TEST_F(GenericFrameTest, AtaWriteSendsTaskFileBytes8To15AsTheSectorStart) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    buffer.fill(0xEE); // not sent: a write takes its data from the task-file argument
    // The result is left unchecked because this test is about the frame sent, whether or not the
    // drive accepts the log write.
    commands.DriveCommandAta(handle, kWriteLogTaskFile.data(), 15, 1, buffer.data(), kWrite);

    const std::vector<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x4D02Cu);
    ASSERT_EQ(sent[0].input.size(), 552u) << "the whole frame goes in";
    expectAtaHeader(sent[0].input, 0x04, 15, kWriteLogTaskFile.data());
    expectPayloadSector(sent[0].input, 40, kWriteLogTaskFile.data() + 8);
    if (sent[0].succeeded) {
        EXPECT_EQ(sent[0].output.size(), 40u) << "only the header comes back";
    }
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xEE);
}

TEST_F(GenericFrameTest, ScsiReadSendsHeaderOnlyAndHandsOverTheSector) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    buffer.fill(0xEE);
    // A read takes no payload, so a null pointer is valid in that place.
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), nullptr, 10, 1, buffer.data(),
                                        kRead),
              0);

    const std::vector<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x4D004u) << "IOCTL_SCSI_PASS_THROUGH";
    EXPECT_EQ(sent[0].input.size(), 44u);
    expectScsiHeader(sent[0].input, 1, kSatIdentify.data());
    // 44 header bytes and the 512-byte sector.
    ASSERT_EQ(sent[0].output.size(), 556u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), description.identify.begin()));
    EXPECT_EQ(logText(), QString());
}

TEST_F(GenericFrameTest, ScsiWriteSendsExactlyEightPayloadBytes) {
    openDrive();
    std::array<uint8_t, 512> payload{};
    // Bit 7 keeps each byte nonzero after the cast, also where i passes 255 (256 gives 80h). A
    // ninth byte copied by mistake would appear as 88h at frame offset 44 + 8 = 52.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(0x80 | i); // nonzero beyond byte 8 too
    std::array<uint8_t, 512> buffer{};
    buffer.fill(0xEE);
    commands.DriveCommandScsi(handle, kSatWriteLog.data(), payload.data(), 10, 1, buffer.data(),
                              kWrite);

    const std::vector<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x4D004u);
    ASSERT_EQ(sent[0].input.size(), 556u);
    expectScsiHeader(sent[0].input, 0, kSatWriteLog.data());
    expectPayloadSector(sent[0].input, 44, payload.data());
    // Output is checked only for a request that succeeded; a write then returns its header without
    // the sector.
    if (sent[0].succeeded) {
        EXPECT_EQ(sent[0].output.size(), 44u);
    }
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xEE);
}

// Whatever time-out and count the caller gives, the SCSI form waits 100
// seconds and moves one sector; the ATA form passes the time-out on.
struct TimeoutCase {
    uint32_t timeout;
    // Passed to the SCSI form only. The ATA call keeps a count of 1, since it refuses other counts
    // with error 87.
    uint32_t scsiCount;
};
class TimeoutTest : public CommandTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTest, ScsiAlwaysWaits100SecondsAtaAsAsked) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), nullptr, GetParam().timeout,
                                        GetParam().scsiCount, buffer.data(), kRead),
              0);
    EXPECT_EQ(commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), GetParam().timeout, 1,
                                       buffer.data(), kRead),
              0);
    // The record keeps the order of the calls: entry 0 is the SCSI request, entry 1 the ATA one.
    const std::vector<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(le32(sent[0].input, 16), 100u);
    // Still one sector for a count of 0 or 7; a count that was honoured would give 7 * 512 = 3584.
    EXPECT_EQ(le32(sent[0].input, 12), 512u);
    // TimeOutValue lies at offset 12 in the ATA header but at 16 in the SCSI one, where 12 is the
    // transfer length.
    EXPECT_EQ(le32(sent[1].input, 12), GetParam().timeout);
}

INSTANTIATE_TEST_SUITE_P(Callers, TimeoutTest,
                         ::testing::Values(TimeoutCase{10, 1}, TimeoutCase{1, 0},
                                           TimeoutCase{100, 7}, TimeoutCase{3600, 1}));

// Direction 2 (or any other but 0 and 1) sends nothing and succeeds.
class OtherDirectionTest : public CommandTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(OtherDirectionTest, SendsNothing) {
    openDrive();
    std::array<uint8_t, 512> buffer{};
    buffer.fill(0xEE);
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(commands.DriveCommandAta(handle, kIdentifyTaskFile.data(), 10, 1, buffer.data(),
                                       GetParam()),
              0);
    EXPECT_EQ(commands.DriveCommandScsi(handle, kSatIdentify.data(), payload, 10, 1, buffer.data(),
                                        GetParam()),
              0);
    // The zero results above could also come from commands that ran, so the empty record is what
    // proves that nothing was sent.
    EXPECT_TRUE(requests().empty());
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(logText(), QString());
}

INSTANTIATE_TEST_SUITE_P(Directions, OtherDirectionTest, ::testing::Values(2, 3, 0xFF));

// The SAT forms built from a task file, against the blocks written out above.
TEST(SatForms, BuildTheTwoBlocksOfTheProtocol) {
    std::array<uint8_t, 16> cdb{};
    // Prefilled with a value found in neither expected block, so a byte that buildCdb leaves
    // unwritten fails the comparison, including those that must be zero.
    cdb.fill(0xCC);
    // Task-file bytes 0 to 6 land at CDB bytes 4, 6, 8, 10, 12, 13 and 14. Reserved byte 7, 5Ah
    // here, must not be carried over: the last CDB byte is expected to be 00h.
    sat::buildCdb(sat::kPioDataIn, kIdentifyTaskFile.data(), cdb.data());
    EXPECT_EQ(cdb, kSatIdentify);
    cdb.fill(0xCC);
    // The payload in task-file bytes 8 to 15 has no place in the block either; the SCSI command
    // takes it as a separate argument.
    sat::buildCdb(sat::kPioDataOut, kWriteLogTaskFile.data(), cdb.data());
    EXPECT_EQ(cdb, kSatWriteLog);
}

} // namespace
