// Status codes reach the callback in order, with value 0, on the worker
// thread for the worker's steps.
#include "EngineHarness.h"

using namespace enginetest;

namespace {

using StatusThreadTest = EngineTest;

// Runs rescans and a secure erase on an engine and compares what the recorder noted for each
// status: code, value and thread. A wait comes before each look at the lists, because the codes
// arrive from another thread and the lists are complete only once the last expected entry is in.
// The last case leaves the callback out and watches the steps instead.
TEST_F(StatusThreadTest, ScanCodesArriveInOrderOnTheWorkerThread) {
    MakeEngine();
    EXPECT_EQ(engine->RequestRescan(), 0) << "a rescan works before Start";
    ASSERT_TRUE(recorder.WaitForStatus(StatusStarted));
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusStarted, 2));

    const std::vector<int> oneScan = {StatusScanningDrives, StatusClear, StatusScanComplete,
                                      StatusStarted};
    std::vector<int> twoScans = oneScan;
    twoScans.insert(twoScans.end(), oneScan.begin(), oneScan.end());
    EXPECT_EQ(recorder.Codes(), twoScans);

    const std::vector<StatusEntry> statuses = recorder.Statuses();
    const std::thread::id worker = statuses.front().thread;
    EXPECT_NE(worker, std::this_thread::get_id());
    for (const StatusEntry& entry : statuses) {
        EXPECT_EQ(entry.thread, worker) << "code " << entry.code;
        EXPECT_EQ(entry.value, 0) << "code " << entry.code;
    }
}

TEST_F(StatusThreadTest, DriveStepCodesComeFromTheSameWorkerAsTheScan) {
    MakeEngine();
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    engine->Start();
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusStarted));
    Publish({MakeRecord(0, "S0", "5-a1-b2-c3 000000001")});
    ASSERT_EQ(engine->RequestSecureErase(false, true, 0, false), 0);
    ASSERT_TRUE(recorder.WaitForStep(EventSecureErase));

    const std::vector<StatusEntry> statuses = recorder.Statuses();
    // The scan gives four codes and the erase two more, so indexes 4 and 5 belong to the erase;
    // the assert also keeps those indexes inside the vector.
    ASSERT_EQ(statuses.size(), 6u);
    EXPECT_EQ(statuses[4].code, StatusErasing);
    EXPECT_EQ(statuses[5].code, StatusEraseFailed);
    for (const StatusEntry& entry : statuses)
        EXPECT_EQ(entry.thread, statuses.front().thread);
}

TEST_F(StatusThreadTest, NoStatusWithoutACallback) {
    QCDevice quiet(nullptr, nullptr, nullptr);
    quiet.SetStepObserver(recorder.StepObserver());
    quiet.RequestRescan();
    // Waiting for the scan step gives the empty list below its meaning: the scan has run, and
    // still no status was recorded.
    ASSERT_TRUE(recorder.WaitForStep(EventScan));
    EXPECT_TRUE(recorder.Statuses().empty());
}

} // namespace
