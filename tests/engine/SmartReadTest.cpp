// ReadSmartData end to end: the request, SMART READ DATA on the wire in both
// transports, the engine's copy in the drive's record, StatusSmartDataReady,
// and the silent end of every failure.
#include "VendorStepHarness.h"

using namespace vendortest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// Expected at the head of the full log of a good ATA read, before the transport line.
constexpr char kSmartEnableLines[] = "SmartEnable Enter\r\nSmartEnable Exit\r\n\r\n";
constexpr char kSuccessLine[] = "ReadSmartData Success\r\n\r\n";

Bytes sectorOf(const simulated::Sector& s) {
    return Bytes(s.begin(), s.end());
}
// A null pointer becomes an empty vector, so a missing copy fails a comparison with a 512-byte
// sector and is not dereferenced. Any other pointer must have 512 readable bytes behind it.
Bytes copyOf(const uint8_t* data) {
    return data ? Bytes(data, data + 512) : Bytes();
}

// The using-declarations make backend and drive public because the arm functions of the failure
// cases are lambdas outside the class that reach them through a SmartReadTest reference.
class SmartReadTest : public VendorStepTest {
public:
    using VendorStepTest::backend;
    using VendorStepTest::drive;

protected:
    // The index is a position in the published record table, not a drive number: most tests here
    // list drive 1 and read it as record 0.
    void readSmart(int index = 0) {
        runStep(EventReadSmart, [&] { return engine->RequestReadSmart(index); });
    }
    const simulated::Sector& smartOfDrive() const { return drive->description().smart; }
};

TEST_F(SmartReadTest, AtaReadStoresACopyAndReportsIt) {
    listDrive(vendorDrive(1, Transport::Ata));
    readSmart();

    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSmartDataReady}));
    EXPECT_EQ(recorder.Statuses()[0].value, 0);
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_EQ(copyOf(engine->GetSmartData(0)), sectorOf(smartOfDrive()));

    const std::vector<Wire> w = wire();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].code, IOCTL_ATA_PASS_THROUGH);
    // In the ATA command set, B0h is SMART, feature D0h selects READ DATA, and 4Fh/C2h in LBA
    // mid/high is the signature the drive requires before it accepts a SMART command.
    EXPECT_EQ(w[0].features, 0xD0);
    EXPECT_EQ(w[0].count, 0);
    EXPECT_EQ(w[0].lbaLow, 0);
    EXPECT_EQ(w[0].lbaMid, 0x4F);
    EXPECT_EQ(w[0].lbaHigh, 0xC2);
    EXPECT_EQ(w[0].command, 0xB0);
    EXPECT_EQ(w[0].timeout, 10u);
    // Comparing the whole log fixes the order of the lines and rules out additional ones.
    EXPECT_EQ(logText(), QString(kSmartEnableLines) + kTransportLine + kSuccessLine);
}

TEST_F(SmartReadTest, ScsiReadSendsTheSatBlock) {
    listDrive(vendorDrive(1, Transport::Scsi));
    readSmart();
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSmartDataReady}));
    EXPECT_EQ(copyOf(engine->GetSmartData(0)), sectorOf(smartOfDrive()));

    const std::vector<RecordedRequest> requests = drive->requests();
    std::vector<RecordedRequest> passThrough;
    // Both pass-through codes are kept, so a stray ATA request beside the SCSI one would break the
    // size check below.
    for (const RecordedRequest& r : requests)
        if (r.code == IOCTL_SCSI_PASS_THROUGH || r.code == IOCTL_ATA_PASS_THROUGH)
            passThrough.push_back(r);
    ASSERT_EQ(passThrough.size(), 1u);
    const RecordedRequest& r = passThrough[0];
    EXPECT_EQ(r.code, IOCTL_SCSI_PASS_THROUGH);
    // ATA PASS-THROUGH(16): 08h is PIO data-in, and 0Eh says the length is counted in blocks in
    // the sector count field. That is why byte 6 holds 1 here, while the ATA request leaves its
    // count at 0.
    const Bytes expected{0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00,
                         0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};
    // Offset 28 is where the Cdb array starts in the 32-bit layout of SCSI_PASS_THROUGH.
    EXPECT_EQ(slice(r.input, 28, 16), expected);
}

TEST_F(SmartReadTest, TheCopyGoesToTheRecordOfTheDriveRead) {
    backend.addDrive(vendorDrive(0, Transport::Ata));
    drive = &backend.addDrive(vendorDrive(1, Transport::Ata));
    Publish({enginetest::MakeRecord(0, "SER0", "w0"), enginetest::MakeRecord(1, "SER1", "w1")});
    ASSERT_EQ(engine->Start(), 0);
    readSmart(1);
    EXPECT_EQ(engine->GetSmartData(0), nullptr);
    EXPECT_EQ(copyOf(engine->GetSmartData(1)), sectorOf(smartOfDrive()));
    // The requests are not cleared beforehand, so this covers engine start as well as the step.
    EXPECT_TRUE(backend.drive(0)->requests().empty());
}

TEST_F(SmartReadTest, TwoReadsReplaceTheCopyAndTheFirstHandedOutStaysValid) {
    listDrive(vendorDrive(1, Transport::Ata));
    readSmart();
    const uint8_t* first = engine->GetSmartData(0);
    ASSERT_NE(first, nullptr);

    // The second read answers other data (garbage is data too).
    FaultMatch match;
    match.ataCommand = 0xB0;
    // Matching the feature too leaves other SMART commands, which share B0h, unaffected.
    match.ataFeature = 0xD0;
    Fault garbage;
    garbage.kind = Fault::Garbage;
    garbage.remaining = 1;
    drive->addFault(match, garbage);
    readSmart();

    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSmartDataReady, StatusSmartDataReady}));
    const uint8_t* second = engine->GetSmartData(0);
    ASSERT_NE(second, nullptr);
    // The second read must use a new buffer, since overwriting the first in place would change
    // data under a caller still holding that pointer.
    EXPECT_NE(second, first);
    EXPECT_NE(copyOf(second), sectorOf(smartOfDrive()));
    EXPECT_EQ(copyOf(second), copyOf(engine->GetSmartData(0)));
    // The report that took the first copy may still be reading it.
    EXPECT_EQ(copyOf(first), sectorOf(smartOfDrive()));
    EXPECT_EQ(logText().count(kSuccessLine), 2);
}

TEST_F(SmartReadTest, ARescanClearsTheCopy) {
    listDrive(vendorDrive(1, Transport::Ata));
    readSmart();
    const uint8_t* handedOut = engine->GetSmartData(0);
    ASSERT_NE(handedOut, nullptr);
    // The same drive number is published again, but the fresh record carries no SMART data. The
    // buffer handed out earlier must outlive the record it came from.
    Publish({enginetest::MakeRecord(1, "SER1", "5-a1-b2-c3 000000001")});
    EXPECT_EQ(engine->GetSmartData(0), nullptr);
    EXPECT_EQ(copyOf(handedOut), sectorOf(smartOfDrive()));
}

// Every failure ends silently: no status, no line of the step's own, no copy,
// and the engine idle again.
struct FailureCase {
    const char* name;
    Transport transport;
    // Runs after the drive is listed and the engine started, just before the request. Null means
    // the transport or the index alone causes the failure.
    std::function<void(SmartReadTest&)> arm;
    int requestIndex;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SmartReadFailureTest : public SmartReadTest,
                             public ::testing::WithParamInterface<FailureCase> {
protected:
    // Valid only in tests without an earlier successful read, because record 0 must have no copy.
    // Lines from lower layers, such as DriveCommand errors, may still be in the log.
    void expectSilentEnd() {
        EXPECT_EQ(recorder.CountOf(StatusSmartDataReady), 0);
        EXPECT_FALSE(engine->IsBusy());
        EXPECT_EQ(engine->GetSmartData(0), nullptr);
        EXPECT_FALSE(logText().contains("ReadSmartData"));
        EXPECT_EQ(engine->driveHandle, INVALID_HANDLE_VALUE) << "the drive is closed again";
    }
};

TEST_P(SmartReadFailureTest, EndsSilently) {
    const FailureCase& c = GetParam();
    listDrive(vendorDrive(1, c.transport));
    if (c.arm)
        c.arm(*this);
    readSmart(c.requestIndex);
    // Stricter than the count in expectSilentEnd, which the rescan test shares and where scan
    // codes are expected.
    EXPECT_TRUE(recorder.Codes().empty());
    expectSilentEnd();
}

simulated::FaultMatch smartRead() {
    simulated::FaultMatch m;
    m.ataCommand = 0xB0;
    m.ataFeature = 0xD0;
    return m;
}

// The kind is captured by value because the returned function runs long after this call, from the
// case table or directly in a test.
std::function<void(SmartReadTest&)> fault(Fault::Kind kind) {
    return [kind](SmartReadTest& t) {
        Fault f;
        f.kind = kind;
        t.drive->addFault(smartRead(), f);
    };
}

// Index 3 lies outside the table because listDrive publishes a single record. The names become
// part of the test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Paths, SmartReadFailureTest,
    ::testing::Values(
        FailureCase{"DriveCannotBeOpened", Transport::Ata,
                    [](SmartReadTest& t) { t.backend.removeDrive(1); }, 0},
        FailureCase{"TransportUnknown", Transport::Unknown, nullptr, 0},
        FailureCase{"AtaRequestFails", Transport::Ata, fault(Fault::FailRequest), 0},
        FailureCase{"AtaReadTimesOut", Transport::Ata, fault(Fault::Timeout), 0},
        FailureCase{"AtaDriveAbortsTheRead", Transport::Ata, fault(Fault::ErrorRegister), 0},
        FailureCase{"ScsiRequestFails", Transport::Scsi, fault(Fault::FailRequest), 0},
        FailureCase{"ScsiDriveRefusesTheRead", Transport::Scsi, fault(Fault::ErrorRegister), 0},
        FailureCase{"IndexOutsideTheTable", Transport::Ata, nullptr, 3}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A drive that aborts the read over ATA sent no sector: the copy read
// before stays the record's, nothing of the aborted read is stored.
TEST_F(SmartReadTest, AnAbortedReadKeepsTheEarlierCopy) {
    listDrive(vendorDrive(1, Transport::Ata));
    readSmart();
    ASSERT_EQ(copyOf(engine->GetSmartData(0)), sectorOf(smartOfDrive()));
    fault(Fault::ErrorRegister)(*this);
    readSmart();
    // The single code belongs to the first read; the aborted one adds none.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusSmartDataReady}));
    EXPECT_EQ(copyOf(engine->GetSmartData(0)), sectorOf(smartOfDrive()));
    EXPECT_TRUE(logText().contains("DriveCommand ERROR taskfile status4\r\n"));
}

// A scan between the request and its step put another drive at the index:
// that drive is not read and its record gets no copy.
TEST_F(SmartReadFailureTest, AnotherDriveAtTheIndexIsNotRead) {
    listDrive(vendorDrive(1, Transport::Ata));
    simulated::SimulatedDrive& other = backend.addDrive(vendorDrive(2, Transport::Ata));
    enginetest::Gate release;
    // The hook holds the scan at its start until the read has been requested, then swaps record 0
    // to drive 2 when the scan completes, before the queued step runs.
    recorder.SetHook([&](int code) {
        if (code == StatusScanningDrives)
            release.Wait();
        if (code == StatusScanComplete) {
            // What the scan itself asked of the drives is not the step's.
            drive->clearRequests();
            other.clearRequests();
            Publish({enginetest::MakeRecord(2, "SER2", "5-a1-b2-c3 000000002")});
        }
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));
    // Must come before the gate opens, so that the request is made while record 0 is still drive
    // 1.
    ASSERT_EQ(engine->RequestReadSmart(0), 0);
    release.Open();
    ASSERT_TRUE(recorder.WaitForStep(EventReadSmart));
    // The hook captures locals of this test by reference, so it is removed before they go out of
    // scope.
    recorder.SetHook(nullptr);

    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(drive->requests().empty());
    expectSilentEnd();
}

} // namespace
