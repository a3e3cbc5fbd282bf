// The actions that ask before they change a drive act on the drive the user
// clicked: a scan that completes while one of their boxes is open lists
// another drive at the clicked row, and the engine refuses the request for
// it. Two simulated drives; the scan's completion is handed to the dialog
// from inside the open box, as the event loop of a modal box does.
// The form headers are generated for this program from ui/forms.
#include "ui_QCSecurity.h"
#include "ui_QCTools.h"

#include "ActionHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/ChosenDrive.h"
#include "tests/support/LocalHttpServer.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <functional>
#include <string>

using namespace uitest;
using MB = QMessageBox;

namespace {

class ChosenDriveActionTest;

struct ActionCase {
    const char* name;
    const char* model;
    int platform;
    std::vector<MB::StandardButton> answers; // of the action's message boxes
    const char* requestName;                 // in the engine's refusal line
    const char* statusText;                  // the status line afterwards
    void (ChosenDriveActionTest::*press)();  // opens the action's page, presses its button
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class ChosenDriveActionTest : public ActionTest, public ::testing::WithParamInterface<ActionCase> {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        OpenDialog();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(server.IsListening());
        engine->SetFirmwareServer("127.0.0.1", server.Port());
        backend.setInternetConnected(true);
        platform::installBackend(&backend);
        engine->SetLogging(1);
        ASSERT_TRUE(PumpUntil([] { return QFile::exists("KYTTechnology.log"); }));
        const ActionCase& c = GetParam();
        chosenDrive = &backend.addDrive(testdrives::ChangeableDrive(1, c.model));
        otherDrive = &backend.addDrive(testdrives::ChangeableDrive(2, c.model));
        chosen = RecordOf(1, c);
        other = RecordOf(2, c);
    }
    void TearDown() override {
        CloseDialog();
        platform::installBackend(nullptr);
        ActionTest::TearDown();
    }

    static DriveRecord RecordOf(int n, const ActionCase& c) {
        DriveRecord record = MakerDrive(n, c.model, "SV1.10", "1SV12A03", c.platform);
        record.serial = QString("KYTSER%1").arg(n);
        record.transport = TransportAta;
        return record;
    }

    // Clicks the row of the chosen drive, then the action's button; the
    // action's first box or dialog sees a scan complete with the other drive
    // at that row.
    void ClickThenRescanWhileAsked(const ActionCase& c) {
        ListDrives({chosen, other});
        QListWidget* list = DriveList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        ASSERT_EQ(dialog->GetSelectedDriveName(), "Drive1");

        ModalScript script;
        for (MB::StandardButton answer : c.answers)
            script.Answers({answer});
        bool moved = false;
        auto moveOnce = [&] {
            if (!moved)
                ListDrives({other, chosen});
            moved = true;
        };
        script.OnBox([&](const Modal&) { moveOnce(); });
        script.OnDialog([&](QDialog* d) {
            moveOnce();
            d->findChild<QComboBox*>("combooffset")->setCurrentIndex(1); // "Win XP OS"
            d->findChild<QPushButton*>("Ok")->click();
        });
        (this->*c.press)();
        Settle();
        ASSERT_TRUE(moved) << "the action asked before it went to the engine";
        ASSERT_TRUE(WaitIdle());
    }

public:
    // The actions' buttons, each pressed from its page.
    void PressSecureErase() {
        QTest::mouseClick(dialog->ui->btn_Security, Qt::LeftButton);
        QTest::mouseClick(Security()->ui->btn_Security, Qt::LeftButton);
    }
    void PressFormat() {
        QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
        Tools()->on_btnFormat_clicked(); // the page keeps the button hidden
    }
    void PressUpdate() {
        QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
        QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    }

protected:
    QString LogText() {
        engine->log.Close();
        QFile file("KYTTechnology.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    testhttp::LocalHttpServer server;
    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    simulated::SimulatedDrive* chosenDrive = nullptr;
    simulated::SimulatedDrive* otherDrive = nullptr;
    DriveRecord chosen;
    DriveRecord other;
};

const ActionCase kCases[] = {
    {"SecureErase",
     "KYT SV120 SSD",
     PlatformSorvik,
     {MB::Ok, MB::Yes},
     "RequestSecureErase",
     "Secure Erase failed",
     &ChosenDriveActionTest::PressSecureErase},
    {"Format",
     "KYT SV120 SSD",
     PlatformSorvik,
     {},
     "RequestFormat",
     "Set LBA offset failed",
     &ChosenDriveActionTest::PressFormat},
    // A PELDON drive is asked the data-loss question first.
    {"ZentriaUpdate",
     "KYT PELDON 240",
     PlatformHx,
     {MB::Yes},
     "UpdateZentriaFirmware",
     "Download Firmware Failed",
     &ChosenDriveActionTest::PressUpdate},
};

TEST_P(ChosenDriveActionTest, AScanWhileTheActionAsksLeavesTheOtherDriveAlone) {
    const ActionCase& c = GetParam();
    ClickThenRescanWhileAsked(c);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(StatusText().toStdString(), c.statusText);
    EXPECT_EQ(testdrives::CommandsTo(*otherDrive), 0) << "nothing reached the drive now at the row";
    EXPECT_EQ(testdrives::CommandsTo(*chosenDrive), 0);
    EXPECT_TRUE(server.Requests().isEmpty()) << "no download";
    EXPECT_EQ(dialog->GetSelectedDrive(), -1) << "the row lists another drive now";
    EXPECT_TRUE(DriveTabsDisabled());
    const QString line = testdrives::DriveChangedLine(c.requestName, chosen, other);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(line)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Actions, ChosenDriveActionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
