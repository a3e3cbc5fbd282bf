// Every request that changes a drive acts only on the drive the user chose:
// the request carries that drive's identity from the click, and the engine
// compares it with the drive at the index, copies the record and captures
// it in one step. Two simulated drives; a scan (a publish) moves the other
// one to the chosen drive's index at each place a real scan could land.
#include "UpdateHarness.h"
#include "UpdateZentriaHarness.h"

#include "engine/ImageNames.h"
#include "tests/support/ChosenDrive.h"

#include <functional>
#include <string>

using namespace updatetest;

namespace {

constexpr char kModel[] = "KYT SV120 SSD";
constexpr char kFirmware[] = "SV1.10";
constexpr char kConfigId[] = "1SV12A03";
constexpr char kBiosVersion[] = "1.0.3.1021";

struct RequestKind {
    const char* name;
    const char* requestName; // in the request's refusal line
    const char* stepName;    // in the step's refusal line
    int failStatus;
    int stepEvent;
    bool package; // an update: test mode, "local" and a package file
    std::function<int(QCDevice&, int driveIndex, const DriveIdentity& drive)> request;
};

void PrintTo(const RequestKind& kind, std::ostream* os) {
    *os << kind.name;
}

const RequestKind kKinds[] = {
    {"SecureErase", "RequestSecureErase", "SecureErase", StatusEraseFailed, EventSecureErase, false,
     [](QCDevice& e, int i, const DriveIdentity& d) {
         return e.RequestSecureErase(false, true, i, false, d);
     }},
    {"Format", "RequestFormat", "FormatDrive", StatusFormatFailed, EventFormat, false,
     [](QCDevice& e, int i, const DriveIdentity& d) { return e.RequestFormat(i, 1, d); }},
    {"SorvikFirmware", "DownloadFirmware", "UpdateFirmwareFromPackage", StatusFirmwareFailed,
     EventFirmwarePackage, true,
     [](QCDevice& e, int i, const DriveIdentity& d) {
         return e.DownloadFirmware(kConfigId, i, d);
     }},
    {"ZentriaFirmware", "UpdateZentriaFirmware", "UpdateZentriaFromPackage", StatusFirmwareFailed,
     EventZentriaPackage, true,
     [](QCDevice& e, int i, const DriveIdentity& d) { return e.UpdateZentriaFirmware(i, d); }},
    {"Bios", "UpdateBios", "UpdateBiosFromPackage", StatusBiosFailed, EventBiosPackage, true,
     [](QCDevice& e, int i, const DriveIdentity& d) { return e.UpdateBios(i, d); }},
};

class ChosenDriveRequestTest : public UpdateTest,
                               public ::testing::WithParamInterface<RequestKind> {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        chosenDrive = &backend.addDrive(testdrives::ChangeableDrive(1, kModel));
        otherDrive = &backend.addDrive(testdrives::ChangeableDrive(2, kModel));
        chosen = RecordOf(1);
        other = RecordOf(2);
        // One package holds the image under the entry name of every update.
        const QByteArray image = zentriatest::ToQt(zentriatest::MakeImage(40000));
        pickerAnswer = dir.filePath("update.pkg");
        ASSERT_TRUE(testsupport::PackageWriter()
                        .add(imagenames::ConfigIdText(chosen).toLatin1(), image)
                        .add(imagenames::ZentriaImageName(chosen).toLatin1(), image)
                        .add(imagenames::BiosImageName(chosen).toLatin1(), image)
                        .write(pickerAnswer));
        Publish({chosen, other});
    }

    static DriveRecord RecordOf(int n) {
        DriveRecord record = downloadtest::KytDrive(n, kModel, kFirmware, kConfigId, kBiosVersion);
        record.transport = TransportAta;
        return record;
    }

    // Makes the request for the drive at index 0, with the identity of the
    // record the user chose; an update's folder dialog is answered "local".
    int Request(const RequestKind& kind) {
        if (kind.package) {
            engine->testMode = true;
            AnswerNextFolderDialog(QString("local"));
        }
        return kind.request(*engine, 0, DriveIdentity::Of(chosen));
    }

    // The request was refused with its failure status and reached neither
    // drive; `name`'s line tells that the drive at the index changed.
    void ExpectRefusedUntouched(const RequestKind& kind, const char* name) {
        EXPECT_EQ(Codes(), std::vector<int>{kind.failStatus});
        EXPECT_TRUE(otherDrive->requests().empty()) << "nothing reached the drive at the index";
        EXPECT_TRUE(chosenDrive->requests().empty());
        const QString log = LogText();
        EXPECT_TRUE(log.contains(testdrives::DriveChangedLine(name, chosen, other)))
            << log.toStdString();
    }

    simulated::SimulatedDrive* chosenDrive = nullptr;
    simulated::SimulatedDrive* otherDrive = nullptr;
    DriveRecord chosen;
    DriveRecord other;
};

// A scan that completed while a question box was open put the other drive
// at the index: the request is refused before anything is queued.
TEST_P(ChosenDriveRequestTest, AnotherDriveAtTheIndexWhenTheRequestArrivesIsRefused) {
    const RequestKind& kind = GetParam();
    Publish({other, chosen});
    EXPECT_EQ(Request(kind), 1);
    ASSERT_TRUE(SpinUntilIdle());
    ExpectRefusedUntouched(kind, kind.requestName);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(engine->biosDownloadPending);
    EXPECT_EQ(recorder.StepCount(kind.stepEvent), 0);
    EXPECT_TRUE(dialogsSeen.empty()) << "no folder dialog";
}

// A scan that publishes right after the request took the drive (the hook
// runs there, on the requesting thread) cannot make the request another
// drive's: the step finds the other drive at the index and sends nothing.
TEST_P(ChosenDriveRequestTest, AScanAfterTheCheckCannotMoveTheRequestToAnotherDrive) {
    const RequestKind& kind = GetParam();
    engine->SetRequestCapturedHook([this] { Publish({other, chosen}); });
    EXPECT_EQ(Request(kind), 0);
    engine->SetRequestCapturedHook(nullptr);
    ASSERT_TRUE(recorder.WaitForStep(kind.stepEvent));
    ASSERT_TRUE(SpinUntilIdle());
    ExpectRefusedUntouched(kind, kind.stepName);
}

// The chosen drive still at its index: the step goes to it, and to it only
// (so the two refusals above are what kept the other drive untouched).
TEST_P(ChosenDriveRequestTest, TheChosenDriveAtItsIndexIsTheOneTheStepReaches) {
    const RequestKind& kind = GetParam();
    EXPECT_EQ(Request(kind), 0);
    ASSERT_TRUE(recorder.WaitForStep(kind.stepEvent));
    ASSERT_TRUE(SpinUntilIdle());
    EXPECT_GT(testdrives::CommandsTo(*chosenDrive), 0);
    EXPECT_EQ(testdrives::CommandsTo(*otherDrive), 0)
        << "opening a drive asks the others' numbers, no more";
    EXPECT_FALSE(LogText().contains("drive changed"));
}

INSTANTIATE_TEST_SUITE_P(Requests, ChosenDriveRequestTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RequestKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
