// The request side of the secure erase: the control word the drive gets,
// the refused boot drive that leaves everything as it was, and busy from the
// request to the end of the step.
#include "SecureEraseTest.h"

#include <atomic>
#include <iterator>
#include <memory>

using namespace erasetest;

namespace {

struct ControlCase {
    bool enhanced;
    bool master;
    uint16_t word;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << (c.enhanced ? "enhanced" : "normal") << (c.master ? " master" : " user");
}

class ControlWordTest : public SecureEraseTest,
                        public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlWordTest, TheUnitSectorCarriesTheControlWord) {
    const ControlCase& c = GetParam();
    // Word 128 offers the enhanced erase too.
    listDrive(eraseDrive(0, Transport::Ata, "sorvik", 0x0021));
    ASSERT_TRUE(erase(false, c.enhanced, c.master));
    EXPECT_EQ(engine->eraseControlWord, c.word);

    const std::vector<Wire> unit = commandsOf(kUnitCommand);
    ASSERT_EQ(unit.size(), 1u);
    ASSERT_EQ(unit[0].data.size(), 512u);
    EXPECT_EQ(unit[0].data[0], c.word & 0xFF);
    EXPECT_EQ(unit[0].data[1], c.word >> 8);
    EXPECT_TRUE(std::all_of(unit[0].data.begin() + 2, unit[0].data.end(), [](uint8_t b) {
        return b == 0;
    })) << "an empty password and zeros after it";
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    EXPECT_TRUE(dataErased());
}

INSTANTIATE_TEST_SUITE_P(Words, ControlWordTest,
                         ::testing::Values(ControlCase{false, true, 0x0001},
                                           ControlCase{true, true, 0x0003},
                                           ControlCase{true, false, 0x0002}));

TEST_F(SecureEraseTest, TheRefusedBootDriveLeavesEverythingAsItWas) {
    simulated::SimulatedDrive& boot = backend.addDrive(eraseDrive(0, Transport::Ata, "zentria"));
    drive = &backend.addDrive(eraseDrive(1, Transport::Ata, "zentria", 0x0021));
    DriveRecord bootRecord = MakeRecord(0, "ERA0000", "5-a1-b2-c3 000000000");
    bootRecord.isBootDrive = true;
    Publish({bootRecord, MakeRecord(1, "ERA0001", "5-a1-b2-c3 000000001")});
    engine->Start();
    const Bytes bootData = boot.userData();

    // An erase of drive 1 leaves its arguments behind.
    ASSERT_EQ(engine->RequestSecureErase(true, false, 1, true), 0);
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));
    ASSERT_EQ(recorder.CountOf(StatusEraseComplete), 1);
    const size_t codesBefore = recorder.Codes().size();
    boot.clearRequests();

    EXPECT_EQ(engine->RequestSecureErase(false, true, 0, false), 1);
    // The box is shown before the request returns, from this thread.
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"Primary Drive", "Secure erase is not supported on boot drive!"}}));
    const std::vector<enginetest::StatusEntry> statuses = recorder.Statuses();
    ASSERT_EQ(statuses.size(), codesBefore + 1);
    EXPECT_EQ(statuses.back().code, StatusEraseFailed);
    EXPECT_EQ(statuses.back().thread, std::this_thread::get_id());

    EXPECT_EQ(engine->currentDrive, 1);
    EXPECT_TRUE(engine->eraseVariant);
    EXPECT_EQ(engine->eraseControlWord, 0x0002);
    EXPECT_FALSE(engine->IsBusy());
    // No event was set: a rescan's step is the next the worker runs. The
    // scan reads every drive itself, so the boot drive's record is taken as
    // the scan begins.
    std::vector<simulated::RecordedRequest> bootRequestsBeforeTheScan;
    recorder.SetHook([&](int code) {
        if (code == StatusScanningDrives)
            bootRequestsBeforeTheScan = boot.requests();
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStep(EventScan));
    recorder.SetHook(nullptr);
    EXPECT_EQ(recorder.StepCount(EventSecureErase), 1);
    EXPECT_TRUE(bootRequestsBeforeTheScan.empty());
    EXPECT_EQ(boot.userData(), bootData);
}

// A scan publishes right after the request took the drive (the hook runs
// there on the requesting thread, no timing involved) and puts the boot
// drive at the requested index. The request checked and captured one drive
// in one go, so the step finds another drive at the index and sends nothing.
TEST_F(SecureEraseTest, AScanAfterTheRequestNeverBringsTheBootDriveWithinReach) {
    simulated::SimulatedDrive& boot = backend.addDrive(eraseDrive(0, Transport::Ata));
    drive = &backend.addDrive(eraseDrive(1, Transport::Ata));
    const DriveRecord requested = MakeRecord(1, "ERA0001", "5-a1-b2-c3 000000001");
    DriveRecord bootRecord = MakeRecord(0, "ERA0000", "5-a1-b2-c3 000000000");
    bootRecord.isBootDrive = true;
    Publish({requested});
    engine->Start();
    const Bytes bootData = boot.userData();
    dataBefore = drive->userData();

    engine->SetRequestCapturedHook([&] { Publish({bootRecord, requested}); });
    ASSERT_EQ(engine->RequestSecureErase(false, true, 0, false), 0);
    engine->SetRequestCapturedHook(nullptr);
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));

    for (const RecordedRequest& r : boot.requests())
        if (r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH) {
            EXPECT_NE(decode(r).command, kUnitCommand) << "no erase reached the boot drive";
        }
    EXPECT_EQ(boot.userData(), bootData);
    EXPECT_TRUE(dataUntouched());
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusEraseFailed}));
    EXPECT_TRUE(logText().contains("SecureErase Failed: drive changed (selected "
                                   "\\\\.\\PHYSICALDRIVE1 ERA0001, now "
                                   "\\\\.\\PHYSICALDRIVE0 ERA0000)\r\n"));
    EXPECT_FALSE(engine->IsBusy());
}

// The same drive, published again between the request and its step, is now
// the boot drive: the step checks the record it acts on and leaves it alone,
// with the request's own box.
TEST_F(SecureEraseTest, TheStepRefusesADriveThatBecameTheBootDrive) {
    listDrive(eraseDrive(0, Transport::Ata));
    DriveRecord nowBoot = MakeRecord(0, "ERA0000", "5-a1-b2-c3 000000001");
    nowBoot.isBootDrive = true;
    engine->SetRequestCapturedHook([&] { Publish({nowBoot}); });
    ASSERT_EQ(engine->RequestSecureErase(false, true, 0, false), 0);
    engine->SetRequestCapturedHook(nullptr);
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));

    EXPECT_EQ(commandShape(), "") << "nothing sent";
    EXPECT_TRUE(dataUntouched());
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"Primary Drive", "Secure erase is not supported on boot drive!"}}));
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusEraseFailed}));
    EXPECT_TRUE(logText().contains("SecureErase Failed: boot drive\r\n"));
    EXPECT_FALSE(logText().contains("SecureErase Enter"));
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(SecureEraseTest, BusyLastsFromTheRequestToTheEndOfTheStep) {
    listDrive(eraseDrive(0, Transport::Ata));
    enginetest::Gate release;
    std::atomic<bool> busyAtLastCode{false};
    recorder.SetHook([&](int code) {
        if (code == StatusErasing)
            release.Wait();
        if (code == StatusEraseComplete)
            busyAtLastCode = engine->busy.load();
    });
    ASSERT_EQ(engine->RequestSecureErase(false, true, 0, false), 0);
    EXPECT_TRUE(engine->IsBusy()) << "set by the request";
    ASSERT_TRUE(recorder.WaitForStatus(StatusErasing));
    EXPECT_TRUE(engine->IsBusy());
    EXPECT_EQ(engine->RequestSecureErase(false, true, 0, false), -1) << "refused while busy";
    EXPECT_EQ(engine->RequestReadSmart(0), -1);
    release.Open();
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_EQ(recorder.StepCount(EventSecureErase), 1);
    EXPECT_EQ(recorder.Codes().back(), StatusEraseComplete);
    EXPECT_TRUE(busyAtLastCode) << "busy clears after the last code";
}

// The drives a user meets in the demo: the maker's Sorvik-platform drives
// with variant 0, its Hx-platform drives (Zentria firmware) with variant 1.
TEST_F(SecureEraseTest, TheMakersDemoDrivesAreErased) {
    std::unique_ptr<simulated::SimulatedBackend> demo = simulated::makeDemoSet();
    platform::installBackend(demo.get());
    struct DemoCase {
        int number;
        bool variant;
    };
    std::vector<DriveRecord> records;
    const DemoCase cases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const DemoCase& c : cases)
        records.push_back(MakeRecord(c.number, QString("DEMO%1").arg(c.number), "wwn"));
    Publish(records);
    engine->Start();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].number);
        simulated::SimulatedDrive* d = demo->drive(cases[i].number);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(engine->RequestSecureErase(false, true, static_cast<int>(i), cases[i].variant),
                  0);
        ASSERT_TRUE(recorder.WaitForStep(EventSecureErase, static_cast<int>(i) + 1));
        EXPECT_EQ(recorder.Codes().back(), StatusEraseComplete);
        const Bytes data = d->userData();
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_TRUE(messages().empty());
    engine->CloseDrive();
    platform::installBackend(&backend);
}

TEST_F(SecureEraseTest, NotStartedRefusesAndChangesNothing) {
    drive = &backend.addDrive(eraseDrive(0, Transport::Ata));
    Publish({MakeRecord(0, "ERA0000", "5-a1-b2-c3 000000001")});
    EXPECT_EQ(engine->RequestSecureErase(true, true, 0, true), -1);
    EXPECT_EQ(engine->eraseControlWord, 0);
    EXPECT_FALSE(engine->eraseVariant);
    EXPECT_TRUE(recorder.Codes().empty());
    EXPECT_TRUE(messages().empty());
}

} // namespace
