// The other drive actions of the main dialog: the firmware update by config
// ID, the BIOS update's OUI test, the secure erase's questions and refusals,
// the format dialog's options, the SMART button while busy, and the routing
// of the SMART and IDENTIFY reports. Offline, an accepted download request
// shows the engine's "Network Error" box: the sign that it was asked.
// The form headers are generated for this program from ui/forms.
#include "ui_QCDetails.h"

#include "ActionHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/LocalHttpServer.h"
#include "ui/QCSmartReadData.h"
#include "ui/QCSmartReadDataHX.h"
#include "ui/SecureEraseWarning.h"
#include "ui/reports/QCIdentityData.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

using namespace uitest;
using MB = QMessageBox;

namespace {

const char kNetworkError[] = "Network Error";

using DriveActionsTest = ActionTest;

// ---- Firmware update by config ID ----------------------------------------

TEST_F(DriveActionsTest, EmptyConfigIdFailsWithoutAskingTheEngine) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "", PlatformSorvik)});
    ModalScript script;
    // Called directly, past the Tools page's button, so that the choice between the update paths
    // plays no part. The empty config ID is refused before a request is made, so even offline no
    // box appears.
    dialog->OnDownloadFirmware(0);
    Settle();
    EXPECT_EQ(StatusText(), "ConfigID not available - Downloading Firmware Failed");
    EXPECT_TRUE(script.Seen().empty()) << "the engine was not asked";
}

TEST_F(DriveActionsTest, EightCharacterConfigIdIsTheImageNameAsItIs) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    testhttp::LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    engine->SetFirmwareServer("127.0.0.1", server.Port());
    simulated::SimulatedBackend online;
    online.setInternetConnected(true);
    platform::installBackend(&online);
    // Declared after online, so destroyed before it: the back end is uninstalled while it still
    // exists. This also happens when an ASSERT leaves the test early, so the next test does not
    // inherit a pointer to a dead object.
    struct Restore {
        ~Restore() { platform::installBackend(nullptr); }
    } restore;
    engine->CheckInternet();

    // All eight bytes used: no terminating zero in the record.
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    ModalScript script;
    dialog->OnDownloadFirmware(0);
    // Read right after the call, with no events pumped by the test in between: the text is set by
    // the call itself, while the request may reach the server later.
    EXPECT_EQ(StatusText(), "Downloading Firmware");
    ASSERT_TRUE(PumpUntil([&] { return !server.Requests().isEmpty(); }));
    // The slash makes the config ID the whole last part of the path. A name read past the eight
    // bytes of the field would have more characters at its end and fail here.
    EXPECT_TRUE(server.Requests().front().endsWith("/1SV12A03"))
        << server.Requests().front().toStdString();
    // The server has no such image: the download is given up.
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitForStatusText("Download Firmware Failed"));
}

// ---- BIOS update ----------------------------------------------------------

TEST_F(DriveActionsTest, BiosUpdateOfTheMakersDriveAsksTheEngine) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT VESTRALIN3 480GB", "HE2.10", "", PlatformHx)});
    ModalScript script;
    // A marker: a status line written by the action, even an empty one, would replace it. The box
    // alone then shows that the engine was asked.
    dialog->SetStatusText("before");
    dialog->OnUpdateBios(0);
    Settle();
    EXPECT_EQ(script.Titles(), std::vector<QString>{kNetworkError});
    EXPECT_EQ(StatusText(), "before");
}

// How a foreign OUI differs from the setting.
enum class Foreign { Capitals, LastDigitOff, OtherMaker, Empty };

// The first two kinds are derived from the setting, so they stay near misses if it changes. For
// the last digit, a setting ending in 0 gets 1 and any other ending gets 0, so the result always
// differs from the original there.
QString ForeignOui(Foreign kind) {
    const QString oui = QString::fromLatin1(settings::kMakerOui);
    switch (kind) {
    case Foreign::Capitals:
        return oui.toUpper();
    case Foreign::LastDigitOff:
        return oui.left(5) + (oui.endsWith('0') ? "1" : "0");
    case Foreign::OtherMaker:
        return "c5d6e7";
    case Foreign::Empty:
        break;
    }
    return QString();
}

class ForeignOuiTest : public ActionTest, public ::testing::WithParamInterface<Foreign> {};

TEST_P(ForeignOuiTest, IsRefusedBeforeTheEngineIsAsked) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = MakerDrive(0, "KYT VESTRALIN3 480GB", "HE2.10", "", PlatformHx);
    record.oui = ForeignOui(GetParam());
    // A precondition: if the setting came to equal one of the fixed values, or held no letters to
    // capitalise, the record would no longer be foreign and the refusal expected below would mean
    // nothing.
    ASSERT_NE(record.oui, QString::fromLatin1(settings::kMakerOui));
    ListAndSelect({record});
    ModalScript script;
    dialog->OnUpdateBios(0);
    Settle();
    ASSERT_EQ(script.Seen().size(), 1u);
    const Modal& box = script.Seen()[0];
    EXPECT_EQ(box.title, "OUID Error");
    EXPECT_EQ(box.text, "BIOS update is not supported on a non KYT drive!");
    EXPECT_EQ(box.icon, MB::Warning);
    EXPECT_EQ(box.parent, dialog.get());
    EXPECT_EQ(box.buttons, MB::Ok);
    EXPECT_EQ(StatusText(), "BIOS Update Failed - non KYT drive");
}

INSTANTIATE_TEST_SUITE_P(Ouis, ForeignOuiTest,
                         ::testing::Values(Foreign::Capitals, Foreign::LastDigitOff,
                                           Foreign::OtherMaker, Foreign::Empty));

TEST_F(DriveActionsTest, TheOuiSettingHasLettersSoTheCaseTestCanFail) {
    const QString oui = QString::fromLatin1(settings::kMakerOui);
    EXPECT_EQ(oui.size(), 6);
    EXPECT_NE(oui, oui.toUpper()) << "the capitals case above would test nothing";
}

TEST_F(DriveActionsTest, BiosUpdateWhileBusyDoesNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = MakerDrive(0, "KYT VESTRALIN3 480GB", "HE2.10", "", PlatformHx);
    // A foreign OUI on purpose: it would bring up the OUI box even before the engine is asked.
    // That no box appears proves that the busy test comes first; the maker's own OUI could not
    // show this order.
    record.oui = "c5d6e7";
    ListAndSelect({record});
    ModalScript script;
    dialog->SetStatusText("before");
    engine->busy = true;
    dialog->OnUpdateBios(0);
    Settle();
    // Cleared by hand, as no operation is running that would clear it. Left set, closing the main
    // window would ask its question.
    engine->busy = false;
    EXPECT_TRUE(script.Seen().empty()) << "not even the foreign-drive box";
    EXPECT_EQ(StatusText(), "before");
}

// ---- Secure erase ---------------------------------------------------------

struct WarningCase {
    uint32_t major;
    uint32_t minor;
    // Windows 7 and Server 2008 R2 both report version 6.1, so the version numbers alone do not
    // tell them apart and the product type has to be compared as well.
    uint8_t productType;
    erasewarning::Reboot expected;
};

class RebootWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(RebootWarningTest, OnlyWindows7GetsTheLongWarning) {
    const WarningCase& c = GetParam();
    EXPECT_EQ(erasewarning::For(c.major, c.minor, c.productType), c.expected);
}

constexpr uint8_t kServer = 3;
// 6.0 and 6.2 lie on either side of 6.1, so a comparison with "at least" or "at most" in place of
// equality fails one of them.
INSTANTIATE_TEST_SUITE_P(
    Versions, RebootWarningTest,
    ::testing::Values(
        WarningCase{6, 1, erasewarning::kProductWorkstation, erasewarning::Reboot::Windows7Long},
        WarningCase{6, 1, kServer, erasewarning::Reboot::Short}, // Server 2008 R2
        WarningCase{6, 0, erasewarning::kProductWorkstation, erasewarning::Reboot::Short},
        WarningCase{6, 2, erasewarning::kProductWorkstation, erasewarning::Reboot::Short},
        WarningCase{10, 0, erasewarning::kProductWorkstation, erasewarning::Reboot::Short}));

TEST(RebootWarning, ThisPlatformGetsTheShortOne) {
    EXPECT_EQ(erasewarning::OfThisSystem(), erasewarning::Reboot::Short);
}

TEST_F(DriveActionsTest, CancelAtTheRebootWarningEndsTheErase) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    ModalScript script;
    script.Answers({MB::Cancel});
    dialog->SetStatusText("before");
    dialog->OnSecureErase(0);
    Settle();
    ASSERT_EQ(script.Seen().size(), 1u);
    const Modal& box = script.Seen()[0];
    EXPECT_EQ(box.title, "Secure Erase");
    EXPECT_EQ(box.text, "System reboot required to complete Secure Erase!");
    EXPECT_EQ(box.icon, MB::Warning);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_EQ(box.buttons, MB::Ok | MB::Cancel);
    EXPECT_EQ(box.escapeButton, MB::Cancel);
    EXPECT_EQ(StatusText(), "before");
    EXPECT_FALSE(engine->busy) << "no request";
}

TEST_F(DriveActionsTest, NoAtTheDataLossQuestionEndsTheErase) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    ModalScript script;
    // Ok passes the reboot warning, No answers the data-loss question. The two boxes have
    // different buttons, so the answers must come in this order: one that a box does not offer
    // makes the script reject it.
    script.Answers({MB::Ok, MB::No});
    dialog->SetStatusText("before");
    dialog->OnSecureErase(0);
    Settle();
    ASSERT_EQ(script.Seen().size(), 2u);
    const Modal& box = script.Seen()[1];
    EXPECT_EQ(box.title, "Secure Erase");
    EXPECT_EQ(box.text, "All data will be lost!\n Do you want to continue?");
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_EQ(box.buttons, MB::Yes | MB::No);
    EXPECT_EQ(StatusText(), "before");
    EXPECT_FALSE(engine->busy) << "no request";
}

TEST_F(DriveActionsTest, EraseOfAnUnknownControllerIsRefusedAfterTheQuestions) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT OTHER", "AB1.00", "1ABC", PlatformUnknown)});
    // Firmware text can make a drive a Zentria one whatever its platform, so an unknown platform
    // alone does not rule that out. This is checked before the refusal below is put down to the
    // platform.
    ASSERT_FALSE(dialog->IsZentriaDrive());
    ModalScript script(MB::Yes);
    script.Answers({MB::Ok});
    dialog->OnSecureErase(0);
    Settle();
    EXPECT_EQ(script.Seen().size(), 2u);
    // The trailing space is part of the text; the update button's message for an unknown
    // controller has none. With two boxes in all, the refusal itself is shown in the status line
    // only.
    EXPECT_EQ(StatusText(), "Unknown drive controller ");
    EXPECT_FALSE(engine->busy);
}

TEST_F(DriveActionsTest, EraseOfTheBootDriveIsRefusedByTheEngine) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord boot = MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik);
    boot.isBootDrive = true;
    ListAndSelect({boot});
    // The scripted Ok and Yes pass the two questions. The third box is the engine's refusal; it
    // gets the fallback Yes, and the script closes it by reject() if it has no such button.
    ModalScript script(MB::Yes);
    script.Answers({MB::Ok, MB::Yes});
    dialog->OnSecureErase(0);
    Settle();
    ASSERT_EQ(script.Seen().size(), 3u);
    EXPECT_EQ(script.Seen()[2].title, "Primary Drive");
    EXPECT_EQ(script.Seen()[2].text, "Secure erase is not supported on boot drive!");
    EXPECT_EQ(script.Seen()[2].parent, dialog.get());
    EXPECT_EQ(StatusText(), "Secure Erase failed");
    EXPECT_FALSE(engine->busy);
}

// ---- Format ---------------------------------------------------------------

class FormatTest : public ActionTest {
protected:
    // Runs the format action with the dialog answered: option (-1: Cancel).
    void Format(int option) {
        ModalScript script;
        QString statusWhileOpen = "not opened";
        script.OnDialog([&, option](QDialog* d) {
            statusWhileOpen = StatusText();
            auto* combo = d->findChild<QComboBox*>("combooffset");
            // Both branches close the dialog. One left open would keep OnFormatDrive() from
            // returning, which is why a combo box that is not found is treated like Cancel.
            if (option < 0 || !combo) {
                d->findChild<QPushButton*>("pushButton")->click();
                return;
            }
            combo->setCurrentIndex(option);
            d->findChild<QPushButton*>("Ok")->click();
        });
        dialog->SetStatusText("before");
        dialog->OnFormatDrive(0);
        Settle();
        // A failed ASSERT leaves only this helper, not the test that called it, so each caller
        // checks HasFatalFailure() afterwards.
        ASSERT_EQ(script.ClassNames(), std::vector<QString>{"QCSectorAlignmentDlg"});
        EXPECT_EQ(script.Seen()[0].parent, nullptr);
        EXPECT_EQ(statusWhileOpen, "") << "emptied before the dialog opens";
    }
};

TEST_F(FormatTest, WinXpOptionAsksForAFormatWithAlignmentOne) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    Format(1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->alignmentOption, 1);
    EXPECT_EQ(engine->requestedAlignment, 1);
    // No drive behind the record: the step fails and says so.
    ASSERT_TRUE(WaitForStatusText("Set LBA offset failed"));
}

TEST_F(FormatTest, AllOtherOsAndCancelAskForNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    Format(0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->alignmentOption, 0);
    EXPECT_FALSE(engine->busy);
    EXPECT_EQ(engine->requestedAlignment, 0);

    // Makes the earlier choice 1, so that a Cancel which keeps it can be told from one that resets
    // the option to 0 or -1.
    Format(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForStatusText("Set LBA offset failed"));
    // The first request must be over before the marker below is written, and busy must be false by
    // then, so that the last checks speak of the cancelled dialog alone.
    ASSERT_TRUE(WaitIdle());
    engine->requestedAlignment = 7; // a later request would overwrite it

    // A later dialog closed by Cancel keeps the earlier choice and asks nothing.
    Format(-1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->alignmentOption, 1);
    EXPECT_EQ(engine->requestedAlignment, 7);
    EXPECT_FALSE(engine->busy);
}

TEST_F(FormatTest, CancelBeforeAnyChoiceLeavesTheOptionUnset) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120 SSD", "SV1.10", "1SV12A03", PlatformSorvik)});
    EXPECT_EQ(dialog->alignmentOption, -1);
    Format(-1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->alignmentOption, -1);
    EXPECT_FALSE(engine->busy);
}

// ---- SMART and IDENTIFY reports ------------------------------------------

// A SMART sector with one used attribute entry (09h, raw 1234 hours).
std::vector<uint8_t> SmartSector() {
    std::vector<uint8_t> data(512, 0);
    data[0] = 0x10;
    // The attribute entry starts at byte 2: the ID, two flag bytes, the current and worst values
    // at 5 and 6, then the raw value from byte 7, low byte first. D2h + 04h * 256 = 210 + 1024 =
    // 1234. The remaining entries keep ID 0 and count as unused.
    data[2] = 0x09;
    data[5] = 100;
    data[6] = 100;
    data[7] = 0xD2;
    data[8] = 0x04;
    return data;
}

struct ReportCase {
    int platform;
    const char* expectedClass; // null: no report
};

class SmartRoutingTest : public ActionTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SmartRoutingTest, TheReadyStatusOpensThePlatformsReport) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT X", "SV1.10", "1SV12A03", GetParam().platform)});
    const std::vector<uint8_t> data = SmartSector();
    // The status message carries no sector data: the report reads what is stored here, so the
    // store comes before the status. NoSmartDataOrNoSelectionOpensNoReport shows that without it
    // nothing opens.
    ASSERT_TRUE(engine->StoreSmartData(0, data.data()));
    ModalScript script;
    QString reportText;
    QObject* reportOwner = nullptr;
    script.OnDialog([&](QDialog* d) {
        // The two report classes are separate types with their own report and owner members, so
        // each needs its own cast. The values are copied out here because the dialog may be gone
        // when the checks run.
        if (auto* sorvik = qobject_cast<QCSmartReadData*>(d)) {
            reportText = sorvik->report;
            reportOwner = sorvik->owner;
        } else if (auto* hx = qobject_cast<QCSmartReadDataHX*>(d)) {
            reportText = hx->report;
            reportOwner = hx->owner;
        }
        d->reject();
    });
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusSmartDataReady, 0);
    Settle();
    if (!GetParam().expectedClass) {
        EXPECT_TRUE(script.Seen().empty());
        return;
    }
    ASSERT_EQ(script.ClassNames(), std::vector<QString>{GetParam().expectedClass});
    EXPECT_EQ(script.Seen()[0].parent, nullptr);
    EXPECT_EQ(reportOwner, dialog.get());
    // The header names the selected drive.
    EXPECT_TRUE(reportText.contains("KYT X")) << reportText.toStdString();
    EXPECT_TRUE(reportText.contains("SN000000")) << reportText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Platforms, SmartRoutingTest,
                         ::testing::Values(ReportCase{PlatformSorvik, "QCSmartReadData"},
                                           ReportCase{PlatformHx, "QCSmartReadDataHX"},
                                           ReportCase{PlatformUnknown, nullptr}));

TEST_F(DriveActionsTest, NoSmartDataOrNoSelectionOpensNoReport) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT X", "SV1.10", "1SV12A03", PlatformSorvik)});
    ModalScript script;
    // Without data first, then with data but without a selection. The order matters: data stored
    // earlier would let this first status open a report.
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusSmartDataReady, 0); // nothing stored
    Settle();
    const std::vector<uint8_t> data = SmartSector();
    ASSERT_TRUE(engine->StoreSmartData(0, data.data()));
    toolbox::selectedDrive = -1;
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusSmartDataReady, 0);
    Settle();
    EXPECT_TRUE(script.Seen().empty());
}

TEST_F(DriveActionsTest, SmartButtonWhileBusyDoesNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT X", "SV1.10", "1SV12A03", PlatformSorvik)});
    dialog->on_btn_Details_clicked();
    ModalScript script;
    dialog->SetStatusText("before");
    engine->busy = true;
    Details()->ui->btn_Smart->click();
    Settle();
    EXPECT_EQ(engine->currentDrive, 0);
    engine->busy = false;
    // Pumped again after the flag is cleared, so that a request put off until the engine is idle,
    // instead of dropped, would show up too.
    Settle();
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_EQ(StatusText(), "before");
}

TEST_F(DriveActionsTest, IdentifyReportReadsTheEnginesOwnRecord) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = MakerDrive(0, "KYT X", "SV1.10", "1SV12A03", PlatformSorvik);
    const simulated::Sector words = simulated::IdentifyBuilder()
                                        .model("KYT ENGINE RECORD")
                                        .serial("ENG0001")
                                        .firmware("SV1.10")
                                        .build();
    std::memcpy(record.identify, words.data(), sizeof record.identify);
    ListAndSelect({record});
    // The dialog's copy says something else: the report must not use it.
    std::memset(toolbox::uiDriveTable[0].identify, 0, sizeof record.identify);

    uint16_t expectedWords[256];
    // Words are put together low byte first by arithmetic, whatever the host's byte order: bytes
    // 34h 12h give 1234h.
    for (int i = 0; i < 256; ++i)
        expectedWords[i] = static_cast<uint16_t>(words[2 * i] | (words[2 * i + 1] << 8));
    // The expected text comes from the same report class, so the test checks which record is read
    // and not the report's wording.
    QCIdentityData expected;
    expected.BuildIdentifyReport(expectedWords);

    ModalScript script;
    QString shown;
    QString built;
    // Starts as true, the value that fails, so the check on the log also fails if the handler
    // never sees the report.
    bool logged = true;
    script.OnDialog([&](QDialog* d) {
        if (auto* report = qobject_cast<QCIdentityData*>(d)) {
            shown = report->findChild<QTextEdit*>()->toPlainText();
            built = report->report;
            logged = report->log != nullptr;
        }
        d->reject();
    });
    dialog->ShowIdentifyData();
    ASSERT_EQ(script.ClassNames(), std::vector<QString>{"QCIdentityData"});
    EXPECT_EQ(script.Seen()[0].parent, nullptr);
    EXPECT_FALSE(logged);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains("KYT ENGINE RECORD")) << shown.left(2000).toStdString();
    EXPECT_EQ(built, expected.report);
    // The text edit shows it (its lines end in line feeds only).
    EXPECT_EQ(shown, QString(expected.report).replace("\r\n", "\n"));
}

} // namespace
