// ReadIdentify against a simulated drive: the IDENTIFY DEVICE frame of each
// transport on the wire, the data it hands back, and a caller's buffer left
// alone whenever the read fails.
#include "SctHarness.h"

#include <cstring>

using namespace scttest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// Runs ReadIdentify against one simulated drive and checks both ends: the pass-through request
// that reaches the drive and the 512 bytes handed to the caller. The fixture fills the caller's
// buffer with this value beforehand, so a write by a failed read shows up. The failure tests plant
// a fault on the identify command first and also check the log line it leaves.
constexpr uint8_t kUntouched = 0xEE;

class ReadIdentifyTest : public SctEngineTest {
protected:
    void SetUp() override {
        SctEngineTest::SetUp();
        std::memset(out, kUntouched, sizeof out);
    }
    Bytes outBytes() const { return Bytes(out, out + sizeof out); }
    // A partial copy fails this as well as a full one, since one changed byte is enough.
    bool outUntouched() const {
        return std::all_of(out, out + sizeof out, [](uint8_t b) { return b == kUntouched; });
    }
    Bytes identifyOf(const simulated::DriveDescription& d) const {
        return Bytes(d.identify.begin(), d.identify.end());
    }
    // Keeps only the two pass-through codes, so that other recorded requests do not upset the size
    // checks.
    std::vector<RecordedRequest> passThrough() const {
        // This local hides the fixture's buffer of the same name.
        std::vector<RecordedRequest> out;
        for (const RecordedRequest& r : drive->requests())
            if (r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH)
                out.push_back(r);
        return out;
    }

    uint8_t out[512];
};

TEST_F(ReadIdentifyTest, AtaReadsThroughTheAtaPassThrough) {
    const simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    openDrive(d);
    // Start values that differ from what the read uses, so the checks at the end show what it
    // changes: the timeout goes from 99 to 10 and the sector count from 7 to 1, while lastResult
    // stays 42.
    engine->command.lastResult = 42;
    engine->command.timeoutSeconds = 99;
    engine->command.sectorCount = 7;

    EXPECT_EQ(engine->ReadIdentify(out), 0);
    EXPECT_EQ(outBytes(), identifyOf(d));

    const std::vector<RecordedRequest> requests = passThrough();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.code, IOCTL_ATA_PASS_THROUGH);
    // The offsets below follow the 32-bit layout of ATA_PASS_THROUGH_EX: flags at 2, transfer
    // length at 8, timeout at 12, current task file at 32. The 64-bit layout has a wider buffer
    // offset and would shift the task file.
    ASSERT_EQ(r.input.size(), 40u);
    // One sector is asked for in the second byte, and the command 0xEC sits in the seventh.
    EXPECT_EQ(slice(r.input, 32, 8), (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}));
    EXPECT_EQ(r.input[2] & ATA_FLAGS_DATA_IN, ATA_FLAGS_DATA_IN);
    EXPECT_EQ(le32(r.input, 8), 512u);
    EXPECT_EQ(le32(r.input, 12), 10u);

    EXPECT_EQ(engine->command.timeoutSeconds, 10);
    EXPECT_EQ(engine->command.sectorCount, 1);
    EXPECT_EQ(engine->command.lastResult, 42) << "the result is not kept";
}

TEST_F(ReadIdentifyTest, ScsiReadsThroughTheSatBlock) {
    const simulated::DriveDescription d = vendorDrive(2, Transport::Scsi);
    openDrive(d);
    // Filled with a nonzero value so that the zeroing checked at the end can be seen.
    std::memset(engine->command.dataOut, 0x77, sizeof engine->command.dataOut);
    EXPECT_EQ(engine->ReadIdentify(out), 0);
    EXPECT_EQ(outBytes(), identifyOf(d));

    const std::vector<RecordedRequest> requests = passThrough();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, IOCTL_SCSI_PASS_THROUGH);
    // The command block starts at 28 in the 32-bit SCSI_PASS_THROUGH. 0x85 is ATA PASS-THROUGH
    // (16), 0x08 selects PIO data-in, and 0x0E means a transfer from the device, counted in blocks
    // by the sector count field, here 1.
    EXPECT_EQ(slice(requests[0].input, 28, 16),
              (Bytes{0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0xEC, 0x00}));
    EXPECT_TRUE(std::all_of(engine->command.dataOut, engine->command.dataOut + 512, [](uint8_t b) {
        return b == 0;
    })) << "the data-out sector is zeroed";
}

TEST_F(ReadIdentifyTest, NoOpenDriveAnswersOneAndSendsNothing) {
    // The drive exists but is not opened, so the refusal comes from the engine's state and not
    // from an empty backend.
    drive = &backend.addDrive(vendorDrive(1, Transport::Ata));
    EXPECT_EQ(engine->ReadIdentify(out), 1);
    EXPECT_TRUE(outUntouched());
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(ReadIdentifyTest, AnUnknownTransportAnswersOneAndSendsNothing) {
    openDrive(vendorDrive(1, Transport::Unknown));
    EXPECT_EQ(engine->ReadIdentify(out), 1);
    EXPECT_TRUE(outUntouched());
    EXPECT_TRUE(passThrough().empty());
}

struct FailureCase {
    const char* label;
    Transport transport;
    Fault::Kind kind;
    int result;
    const char* line; // the generic command's line, or null
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadIdentifyFailureTest : public ReadIdentifyTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadIdentifyFailureTest, AFailedReadLeavesTheBufferAlone) {
    const FailureCase& c = GetParam();
    openDrive(vendorDrive(1, c.transport));
    FaultMatch match;
    // Bound to 0xEC so that the fault hits the identify read on either transport, whatever other
    // commands are sent.
    match.ataCommand = 0xEC;
    Fault fault;
    fault.kind = c.kind;
    drive->addFault(match, fault);

    EXPECT_EQ(engine->ReadIdentify(out), c.result);
    // Pins the table itself: no row may expect another result for a failure.
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(outUntouched());
    if (c.line) {
        EXPECT_TRUE(logText().contains(c.line)) << logText().toStdString();
    }
}

// The same fault kind reads differently per transport: ErrorRegister is reported as SCSI status 2
// (check condition) through Scsi and as a task file status through Ata, so each has its own row.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReadIdentifyFailureTest,
    ::testing::Values(FailureCase{"ata_request", Transport::Ata, Fault::FailRequest, 1,
                                  "DriveCommand failed: errorcode4e7\r\n"},
                      FailureCase{"scsi_request", Transport::Scsi, Fault::FailRequest, 1,
                                  "DriveCommand failed: errorcode4e7\r\n"},
                      FailureCase{"scsi_check_condition", Transport::Scsi, Fault::ErrorRegister, 1,
                                  "DriveCommand ERROR scsi status2\r\n"},
                      FailureCase{"ata_timeout", Transport::Ata, Fault::Timeout, 1,
                                  "DriveCommand failed: errorcode81\r\n"},
                      // An aborted read (ERR in Status) hands over nothing.
                      FailureCase{"ata_error_register", Transport::Ata, Fault::ErrorRegister, 1,
                                  "DriveCommand ERROR taskfile status4\r\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        // The label becomes part of the test's name, where GoogleTest accepts only letters, digits
        // and underscores.
        return std::string(info.param.label);
    });

} // namespace
