// Opening and closing drives, the engine's sleep, and teardown and shutdown
// while the worker is busy: no hang, no handle left open.
#include "EngineHarness.h"

#include "platform/DriveBackend.h"
#include "platform/MessageBoxHandler.h"
#include "platform/Waitable.h"
#include "platform/simulated/SimulatedBackend.h"

#include <atomic>

using namespace enginetest;

namespace {

constexpr char kDrive2[] = "\\\\.\\PHYSICALDRIVE2";
constexpr char kDrive9[] = "\\\\.\\PHYSICALDRIVE9";

class DriveAccessTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        simulated::DriveDescription drive;
        drive.driveNumber = 2;
        drive.identify = simulated::IdentifyBuilder().model("KYT TEST").serial("S2").build();
        drive.capacityBytes = 120034123776ull;
        backend.addDrive(drive);
        platform::installBackend(&backend);
        baseline = platform::openHandleCount();
    }
    void TearDown() override {
        EngineTest::TearDown();
        EXPECT_EQ(platform::openHandleCount(), baseline) << "a handle was left open";
        platform::installBackend(nullptr);
        platform::installMessageBoxHandler({});
    }
    simulated::SimulatedBackend backend;
    int baseline = 0;
};

TEST_F(DriveAccessTest, OpenDriveOfAMissingPathAnswers1AndLeavesNoHandle) {
    MakeEngine();
    const int withEngine = platform::openHandleCount();
    EXPECT_EQ(engine->OpenDrive(kDrive9), 1);
    EXPECT_EQ(engine->driveHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::openHandleCount(), withEngine);
}

TEST_F(DriveAccessTest, OpenDriveOfAPresentDriveHoldsOneHandleUntilClosed) {
    MakeEngine();
    const int withEngine = platform::openHandleCount();
    EXPECT_EQ(engine->OpenDrive(kDrive2), 0);
    EXPECT_NE(engine->driveHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::openHandleCount(), withEngine + 1);
    // A second open closes the first.
    EXPECT_EQ(engine->OpenDrive(kDrive2), 0);
    EXPECT_EQ(platform::openHandleCount(), withEngine + 1);
    // A failed open leaves nothing open, not even the earlier drive.
    EXPECT_EQ(engine->OpenDrive(kDrive9), 1);
    EXPECT_EQ(platform::openHandleCount(), withEngine);
    EXPECT_EQ(engine->OpenDrive(kDrive2), 0);
    engine->CloseDrive();
    EXPECT_EQ(engine->driveHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::openHandleCount(), withEngine);
    engine->CloseDrive();
    EXPECT_EQ(platform::openHandleCount(), withEngine);
}

TEST_F(DriveAccessTest, TheWorkerClosesAnOpenDriveWhenItEnds) {
    MakeEngine();
    ASSERT_EQ(engine->OpenDrive(kDrive2), 0);
    engine.reset(); // TearDown checks that no handle is left
}

TEST_F(DriveAccessTest, WaitMsGoesThroughThePlatformClock) {
    MakeEngine();
    engine->WaitMs(103000);
    engine->WaitMs(3000);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{103000, 3000}));
}

TEST_F(DriveAccessTest, CheckInternetStoresTheAnswer) {
    MakeEngine();
    backend.setInternetConnected(true);
    engine->CheckInternet();
    EXPECT_TRUE(engine->internetAvailable);
    backend.setInternetConnected(false);
    engine->CheckInternet();
    EXPECT_FALSE(engine->internetAvailable);
}

TEST_F(DriveAccessTest, TeardownWithAStepRunningWaitsForItsEnd) {
    MakeEngine();
    QCDevice* device = engine.get();
    std::atomic<bool> sawDestructorWaiting{false};
    recorder.SetHook([&](int code) {
        if (code != StatusScanningDrives)
            return;
        // Hold the step until the destructor is blocked waiting for the
        // worker (the only other thread that can be inside a wait).
        const auto guard = std::chrono::steady_clock::now() + kGuard;
        while (!(device->IsShuttingDown() && platform::detail::blockedWaiters() > 0) &&
               std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
        sawDestructorWaiting = platform::detail::blockedWaiters() > 0;
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));
    engine.reset();
    EXPECT_TRUE(sawDestructorWaiting);
    // The step ran to its end before the engine was gone.
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventScan});
    // After shutdown began, nothing more went to the owner.
    EXPECT_EQ(recorder.Codes(), std::vector<int>{StatusScanningDrives});
}

TEST_F(DriveAccessTest, ShutdownOfAnIdleWorkerEndsItAtOnce) {
    platform::installClock(nullptr); // the bound is real time, the worker ends at once
    MakeEngine();
    engine->Start();
    EXPECT_TRUE(engine->Shutdown(60000));
    EXPECT_TRUE(engine->IsShuttingDown());
    // The worker is gone: nothing runs and nothing is reported any more.
    engine->RequestRescan();
    engine.reset();
    EXPECT_TRUE(recorder.Steps().empty());
    EXPECT_TRUE(recorder.Statuses().empty());
}

TEST_F(DriveAccessTest, ShutdownWhileAStepIsHeldAnswersFalseAndTheEngineStaysUsable) {
    MakeEngine();
    Gate release;
    recorder.SetHook([&](int code) {
        if (code == StatusScanningDrives)
            release.Wait();
    });
    engine->RequestRescan();
    ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));
    EXPECT_FALSE(engine->Shutdown(0));
    release.Open();
    engine.reset(); // waits for the step that was held
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventScan});
}

TEST_F(DriveAccessTest, ShutdownMakesLaterQuestionsAnswerCancel) {
    platform::installMessageBoxHandler(
        [](const std::string&, const std::string&, unsigned) { return IDOK; });
    ASSERT_EQ(MessageBoxA(nullptr, "Update?", "BIOS", MB_OKCANCEL), IDOK);
    platform::installClock(nullptr);
    MakeEngine();
    EXPECT_TRUE(engine->Shutdown(60000));
    EXPECT_EQ(MessageBoxA(nullptr, "Update?", "BIOS", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "BIOS", MB_OK), IDOK);
}

TEST_F(DriveAccessTest, ConstructionAndTeardownLeaveNoHandle) {
    for (int i = 0; i < 3; ++i) {
        MakeEngine();
        EXPECT_EQ(platform::openHandleCount(), baseline + kWorkerEventCount + 1)
            << "18 events and the worker thread";
        engine.reset();
        EXPECT_EQ(platform::openHandleCount(), baseline);
    }
}

} // namespace
