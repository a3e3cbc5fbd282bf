// A drive request keeps the identity of its drive. When a scan between the
// request and its step moved another drive to the request's index, the step
// fails with its own status and sends nothing to that drive; when the drive
// is still there, the step goes ahead as before.
#include "EngineHarness.h"

#include "engine/DriveRecordFields.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace enginetest;

namespace {

// Three simulated drives of the maker; records as a scan lists them.
class IdentityCheckTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (int n : {0, 1, 2}) {
            simulated::DriveDescription drive;
            drive.driveNumber = n;
            drive.identify = simulated::IdentifyBuilder()
                                 .model("KYT SORVIK 240GB")
                                 .serial("KYT000" + std::to_string(n))
                                 .worldWideName(0x5A1B2C3000000100ull + n)
                                 .build();
            drive.capacityBytes = 240057409536ull;
            backend.addDrive(drive);
        }
        platform::installBackend(&backend);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        MakeEngine();
        engine->Start();
        engine->SetLogging(1);
        ASSERT_TRUE(recorder.WaitForStatus(StatusLogOpened));
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::installBackend(nullptr);
        QDir::setCurrent(previous);
    }

    DriveRecord Listed(int n) {
        DriveRecord record;
        record.path = QString("\\\\.\\PHYSICALDRIVE%1").arg(n);
        record.displayName = QString("Drive%1").arg(n);
        record.driveNumber = n;
        record.platformType = PlatformSorvik;
        drivefields::FillIdentityFields(record, backend.drive(n)->description().identify.data(),
                                        240057409536ull);
        return record;
    }

    // Makes the request while a scan holds the worker; the scan then lists
    // `after`, as if the drive set had changed meanwhile.
    void RequestDuringAScan(const std::function<int()>& request,
                            const std::vector<DriveRecord>& after) {
        Gate release;
        recorder.SetHook([&, after](int code) {
            if (code == StatusScanningDrives)
                release.Wait();
            if (code == StatusScanComplete) {
                Publish(after);
                // The scan itself reads every drive; only the step counts.
                for (int n : {0, 1, 2})
                    backend.drive(n)->clearRequests();
            }
        });
        engine->RequestRescan();
        ASSERT_TRUE(recorder.WaitForStatus(StatusScanningDrives));
        ASSERT_EQ(request(), 0);
        for (int n : {0, 1, 2})
            backend.drive(n)->clearRequests();
        release.Open();
        ASSERT_TRUE(recorder.WaitForStep(EventScan));
        recorder.SetHook(nullptr);
    }

    QByteArray LogText() {
        QFile file(dir.filePath("KYTTechnology.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    QTemporaryDir dir;
    QString previous;
};

struct StepCase {
    const char* name;
    int event;
    std::function<int(QCDevice&, int)> request;
    int beginStatus;
    int failStatus;
    const char* failLine;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class IdentityCheckStepTest : public IdentityCheckTest,
                              public ::testing::WithParamInterface<StepCase> {};

TEST_P(IdentityCheckStepTest, ADriveRemovedBeforeTheStepMakesItFailWithoutCommands) {
    const StepCase c = GetParam();
    Publish({Listed(0), Listed(1), Listed(2)});
    // Drive 1 is asked for; drive 1 goes away and drive 2 takes index 1.
    RequestDuringAScan([&] { return c.request(*engine, 1); }, {Listed(0), Listed(2)});
    ASSERT_TRUE(recorder.WaitForStep(c.event));

    EXPECT_EQ(recorder.CountOf(c.beginStatus), 0) << "the step never began";
    EXPECT_EQ(recorder.CountOf(c.failStatus), 1);
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_TRUE(backend.drive(2)->requests().empty()) << "nothing went to the drive at index 1";
    EXPECT_TRUE(backend.drive(1)->requests().empty());
    EXPECT_TRUE(backend.drive(0)->requests().empty());
    EXPECT_TRUE(LogText().contains(QByteArray(c.failLine) + "\\\\.\\PHYSICALDRIVE1 KYT0001, now "
                                                            "\\\\.\\PHYSICALDRIVE2 KYT0002)\r\n"))
        << LogText().constData();
}

TEST_P(IdentityCheckStepTest, ADriveAddedBeforeTheStepAlsoMakesItFail) {
    const StepCase c = GetParam();
    Publish({Listed(0), Listed(2)});
    // Drive 2 is asked for at index 1; drive 1 appears and takes index 1.
    RequestDuringAScan([&] { return c.request(*engine, 1); }, {Listed(0), Listed(1), Listed(2)});
    ASSERT_TRUE(recorder.WaitForStep(c.event));
    EXPECT_EQ(recorder.CountOf(c.beginStatus), 0);
    EXPECT_EQ(recorder.CountOf(c.failStatus), 1);
    EXPECT_TRUE(backend.drive(1)->requests().empty());
}

TEST_P(IdentityCheckStepTest, AnUnchangedDriveSetLetsTheStepGoAhead) {
    const StepCase c = GetParam();
    Publish({Listed(0), Listed(1), Listed(2)});
    RequestDuringAScan([&] { return c.request(*engine, 1); }, {Listed(0), Listed(1), Listed(2)});
    ASSERT_TRUE(recorder.WaitForStep(c.event));
    EXPECT_EQ(recorder.CountOf(c.beginStatus), 1);
    EXPECT_FALSE(LogText().contains(c.failLine));
    EXPECT_FALSE(engine->IsBusy());
}

TEST_P(IdentityCheckStepTest, ADriveWithTheSameIndexButAnotherSerialIsAnotherDrive) {
    const StepCase c = GetParam();
    Publish({Listed(0), Listed(1)});
    DriveRecord swapped = Listed(1);
    swapped.serial = "KYT0009"; // another drive behind the same path
    RequestDuringAScan([&] { return c.request(*engine, 1); }, {Listed(0), swapped});
    ASSERT_TRUE(recorder.WaitForStep(c.event));
    EXPECT_EQ(recorder.CountOf(c.beginStatus), 0);
    EXPECT_EQ(recorder.CountOf(c.failStatus), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, IdentityCheckStepTest,
    ::testing::Values(
        StepCase{"Format", EventFormat, [](QCDevice& e, int i) { return e.RequestFormat(i, 8); },
                 StatusFormatStarted, StatusFormatFailed,
                 "FormatDrive Failed: drive changed (selected "},
        StepCase{"SecureErase", EventSecureErase,
                 [](QCDevice& e, int i) { return e.RequestSecureErase(false, true, i, false); },
                 StatusErasing, StatusEraseFailed, "SecureErase Failed: drive changed (selected "}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(IdentityCheckTest, RequestedDriveIsCurrentFollowsTheTable) {
    Publish({Listed(0), Listed(1)});
    ASSERT_EQ(engine->RequestReadSmart(5), 0); // an index outside the table
    ASSERT_TRUE(recorder.WaitForStep(EventReadSmart));
    EXPECT_EQ(recorder.CountOf(StatusSmartDataReady), 0);
    EXPECT_FALSE(engine->RequestedDriveIsCurrent());
    EXPECT_TRUE(backend.drive(0)->requests().empty());
    EXPECT_TRUE(backend.drive(1)->requests().empty());
}

// A request that changes a drive is refused at once for an index that lists
// no drive, with its failure status: there is no drive it could be for.
TEST_F(IdentityCheckTest, AChangingRequestForAnUnlistedIndexIsRefusedAtOnce) {
    Publish({Listed(0), Listed(1)});
    EXPECT_EQ(engine->RequestFormat(5, 0), 1);
    EXPECT_EQ(recorder.CountOf(StatusFormatFailed), 1);
    EXPECT_EQ(recorder.StepCount(EventFormat), 0) << "no step was woken";
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_TRUE(LogText().contains("RequestFormat Failed: no drive listed at index 5\r\n"));
}

} // namespace
