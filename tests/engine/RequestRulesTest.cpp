// The request pattern and the busy rules: refusals leave no trace, one drive
// operation at a time, rescans never refused and coalesced, and a request
// queued behind a scan runs after it on the rebuilt table.
#include "EngineHarness.h"

#include <QObject>

using namespace enginetest;

namespace {

// Makes requests from the test thread while the engine's worker runs the steps behind them. A
// drive request answers 0 when accepted, -1 when the engine is busy or not started, and 1 when a
// rule of its own refuses it. To create an overlap, a status hook holds the worker at a Gate; the
// test makes its requests, opens the gate and waits for the step. SyncWorker then shows that no
// further step was left over.
class RequestRulesTest : public EngineTest {
protected:
    // Waits until every step queued so far has run: the close-log step has the
    // highest index of the steps that need no drive, and runs after them.
    void SyncWorker() {
        // Read before the step is queued; afterwards a fast worker might already have raised the
        // count, and the wait would ask for one step too many.
        const int before = recorder.StepCount(EventCloseLog);
        engine->SetLogging(0);
        ASSERT_TRUE(recorder.WaitForStep(EventCloseLog, before + 1));
    }
};

TEST_F(RequestRulesTest, BeforeStartEveryDriveRequestIsRefusedWithoutTrace) {
    MakeEngine();
    // A drive is listed, so the refusals below come from the missing Start and not from an empty
    // table.
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    EXPECT_TRUE(engine->IsBusy());
    EXPECT_EQ(engine->RequestReadSmart(0), -1);
    EXPECT_EQ(engine->RequestFormat(0, 8), -1);
    EXPECT_EQ(engine->RequestSecureErase(false, true, 0, false), -1);
    EXPECT_EQ(engine->DownloadFirmware("2ABC", 0), -1);
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), -1);
    EXPECT_EQ(engine->UpdateBios(0), -1);
    EXPECT_EQ(engine->requestedAlignment, 0);
    // IsBusy answered true above although this flag is clear: not being started counts as busy by
    // itself, and the refused requests have not set the flag.
    EXPECT_FALSE(engine->busy);

    // The worker runs log steps even before Start, so this proves it awake, and the step list can
    // then show that nothing else was queued.
    SyncWorker();
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventCloseLog});
    EXPECT_TRUE(recorder.Statuses().empty());

    EXPECT_EQ(engine->Start(), 0);
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_EQ(engine->Start(), -1);
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(RequestRulesTest, SecondRequestIsRefusedUntilTheFirstStepHasEnded) {
    MakeEngine();
    engine->Start();
    Gate release;
    // The hook runs in the thread that reports the status, so waiting here holds the worker inside
    // the scan while the test thread goes on.
    recorder.SetHook([&](int code) {
        if (code == StatusScanningDrives)
            release.Wait();
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));

    // The worker is inside the scan: the SMART read stays queued.
    EXPECT_EQ(engine->RequestReadSmart(0), 0);
    // The running scan did not block the SMART read, but the queued read blocks the requests that
    // follow: busy starts at acceptance, not when the step begins.
    EXPECT_TRUE(engine->IsBusy());
    EXPECT_EQ(engine->RequestFormat(0, 4), -1);
    EXPECT_EQ(engine->RequestReadSmart(0), -1);
    EXPECT_EQ(engine->RequestSecureErase(false, true, 0, false), -1);
    EXPECT_EQ(engine->UpdateBios(0), -1);
    EXPECT_EQ(engine->requestedAlignment, 0) << "a refused request stores nothing";

    release.Open();
    ASSERT_TRUE(recorder.WaitForStep(EventReadSmart));
    // Holds only if busy is cleared before the recorder learns of the step's end; the other order
    // would make this check a race.
    EXPECT_FALSE(engine->IsBusy());
    // A format is for a listed drive (the scan found none).
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    EXPECT_EQ(engine->RequestFormat(0, 4), 0);
    EXPECT_EQ(engine->requestedAlignment, 4);
    ASSERT_TRUE(recorder.WaitForStep(EventFormat));
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(RequestRulesTest, ThreeRescansWhileAStepRunsGiveOneScanAfterIt) {
    MakeEngine();
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    engine->Start();
    Gate release;
    // The format is expected to fail, and its failure status is a point inside the step at which
    // the worker can be held.
    recorder.SetHook([&](int code) {
        if (code == StatusFormatFailed)
            release.Wait();
    });
    ASSERT_EQ(engine->RequestFormat(0, 0), 0);
    ASSERT_TRUE(recorder.WaitForStatus(StatusFormatFailed));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine->RequestRescan(), 0);
    release.Open();
    SyncWorker();

    // Three accepted rescans leave one EventScan, placed after the format that was running. The
    // close step at the end shows that no second scan was still waiting.
    EXPECT_EQ(recorder.Steps(), (std::vector<int>{EventFormat, EventScan, EventCloseLog}));
    EXPECT_EQ(recorder.CountOf(StatusScanningDrives), 1);
    EXPECT_EQ(recorder.CountOf(StatusStarted), 1);
}

TEST_F(RequestRulesTest, DriveRequestQueuedBehindAPendingScanRunsSecondOnTheRebuiltTable) {
    const std::vector<DriveRecord> drives = {MakeRecord(0, "S0", "5-a1-b2-c3 000000001"),
                                             MakeRecord(1, "S1", "5-a1-b2-c3 000000002")};
    MakeEngine();
    Publish(drives);
    engine->Start();
    Gate release;
    int scans = 0;
    recorder.SetHook([&](int code) {
        // Hold the first scan; every scan finds the same two drives.
        if (code == StatusScanningDrives && ++scans == 1)
            release.Wait();
        // The scan itself finds no drives, so the table is filled again here; without this the
        // format would no longer find its drive at index 1.
        if (code == StatusScanComplete)
            Publish(drives);
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));

    // The first scan has already begun, so this request cannot merge with it and stays pending:
    // two scans run, then the format.
    engine->RequestRescan();
    ASSERT_EQ(engine->RequestFormat(1, 7), 0);
    release.Open();
    ASSERT_TRUE(recorder.WaitForStep(EventFormat));

    EXPECT_EQ(recorder.Steps(), (std::vector<int>{EventScan, EventScan, EventFormat}));
    EXPECT_EQ(engine->currentDrive, 1);
    EXPECT_EQ(engine->requestedAlignment, 7);
    // The drive at index 1 is still the one asked for, so the format went ahead.
    EXPECT_EQ(recorder.CountOf(StatusFormatStarted), 1);
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(RequestRulesTest, SecureEraseOfTheBootDriveIsRefusedInTheCallingThread) {
    DriveRecord boot = MakeRecord(0, "S0", "5-a1-b2-c3 000000001");
    boot.isBootDrive = true;
    MakeEngine();
    Publish({boot, MakeRecord(1, "S1", "5-a1-b2-c3 000000002")});
    engine->Start();
    std::vector<std::pair<QString, QString>> messages;
    // Connected without a context object, the lambda runs directly in the emitting thread, so the
    // message arrives without an event loop.
    QObject::connect(engine.get(), &QCDevice::infoMessage,
                     [&](QString title, QString msg) { messages.emplace_back(title, msg); });

    // The answer is 1 and not -1: the engine is free, and the drive is what rules the erase out.
    EXPECT_EQ(engine->RequestSecureErase(false, true, 0, true), 1);
    // The message box of a request is shown before the request returns.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Primary Drive");
    EXPECT_EQ(messages[0].second, "Secure erase is not supported on boot drive!");
    ASSERT_EQ(recorder.Statuses().size(), 1u);
    EXPECT_EQ(recorder.Statuses()[0].code, StatusEraseFailed);
    EXPECT_EQ(recorder.Statuses()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(engine->IsBusy());
    // The request passed true for the variant, so a stored value would show here.
    EXPECT_FALSE(engine->eraseVariant) << "a boot-drive refusal stores nothing";
}

// The word has bit 0 for master and bit 1 for enhanced: enhanced with master gives 0x0002 + 0x0001
// = 0x0003.
struct EraseWordCase {
    bool enhanced;
    bool master;
    uint16_t word;
};

void PrintTo(const EraseWordCase& c, std::ostream* os) {
    *os << (c.enhanced ? "enhanced" : "normal") << (c.master ? " master" : " user");
}

class EraseControlWordTest : public RequestRulesTest,
                             public ::testing::WithParamInterface<EraseWordCase> {};

TEST_P(EraseControlWordTest, RequestStoresTheControlWordAndVariant) {
    MakeEngine();
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    engine->Start();
    // Holding the scan keeps the erase queued, so the stored word, the variant and the busy state
    // are read before its step can run.
    Gate release;
    recorder.SetHook([&](int code) {
        if (code == StatusScanningDrives)
            release.Wait();
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));
    ASSERT_EQ(engine->RequestSecureErase(GetParam().enhanced, GetParam().master, 0, true), 0);
    EXPECT_EQ(engine->eraseControlWord, GetParam().word);
    EXPECT_TRUE(engine->eraseVariant);
    EXPECT_TRUE(engine->IsBusy());
    release.Open();
    // Only the end of the step matters here, not whether the erase succeeded: busy must be cleared
    // either way.
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));
    EXPECT_FALSE(engine->IsBusy());
}

INSTANTIATE_TEST_SUITE_P(Words, EraseControlWordTest,
                         ::testing::Values(EraseWordCase{false, false, 0x0000},
                                           EraseWordCase{false, true, 0x0001},
                                           EraseWordCase{true, false, 0x0002},
                                           EraseWordCase{true, true, 0x0003}));

} // namespace
