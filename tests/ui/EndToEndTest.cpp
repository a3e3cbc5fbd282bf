// The real main window on simulated drives, driven as a user drives it:
// select a drive, open a tab, press its button, answer the boxes, and check
// the status line, the report that opens and the drive itself afterwards.
// The drives are listed as a finished scan lists them.
// The form headers are generated for this program from ui/forms.
#include "ui_QCDetails.h"
#include "ui_QCSecurity.h"
#include "ui_QCTools.h"

#include "ActionHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PackageWriter.h"
#include "ui/QCSmartReadData.h"
#include "ui/reports/QCIdentityData.h"

#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <memory>

using namespace uitest;
using MB = QMessageBox;

namespace {

// ATA opcodes and task file positions that the tests look for in the recorded frames. SMART covers
// several operations under one opcode, so its read of the data sector is recognised only by
// command and feature together. The task file has Features at byte 0 and Command at byte 6.
constexpr uint8_t kSmartCommand = 0xB0;
constexpr uint8_t kSmartReadFeature = 0xD0;
constexpr uint8_t kDownloadMicrocode = 0x92;
constexpr uint8_t kSecurityErasePrepare = 0xF3;
constexpr uint8_t kSecurityEraseUnit = 0xF4;
constexpr int kAtaFeatureOffset = 0; // in the task file of the ATA frame
constexpr int kAtaCommandOffset = 6;
// IDENTIFY word 128: security supported, not enabled, not frozen.
constexpr uint16_t kSecuritySupported = 0x0001;

// A Sorvik-platform drive with the vendor actions the erase's unlock needs.
simulated::DriveDescription SorvikDrive(int n, uint16_t word128) {
    // The description plays the hardware, while RecordOf builds what the program knows of the same
    // drive. Facts given in both have to agree.
    simulated::DriveDescription d;
    d.driveNumber = n;
    d.identify = simulated::IdentifyBuilder()
                     .model("KYT SV120 SSD")
                     .serial("KYT12A031600015" + std::to_string(n))
                     .firmware("SV1.10")
                     .sectors(234441648)
                     .word(128, word128)
                     .build();
    // 234441648 sectors of 512 bytes make 120034123776 bytes, so a change to the sector count
    // above needs a new value here too.
    d.capacityBytes = 120034123776ull;
    // The sector is cleared first so that it holds a single attribute. The entry starts at byte 2
    // with its ID, has the current and worst values at bytes 5 and 6, and its raw value low byte
    // first from byte 7: 0xD2 + 0x04 * 256 = 210 + 1024 = 1234.
    for (size_t i = 0; i < d.smart.size(); ++i)
        d.smart[i] = 0;
    d.smart[0] = 0x10;
    d.smart[2] = 0x09; // power-on hours, raw 1234
    d.smart[5] = 100;
    d.smart[6] = 100;
    d.smart[7] = 0xD2;
    d.smart[8] = 0x04;
    d.extra["platform"] = "sorvik";
    d.extra["vendor"] = "sorvik";
    // The same ID stands in RecordOf and ends the image path in the firmware update test; all
    // three must change together.
    d.extra["config_id"] = "1SV12A03";
    d.extra["vendor_word_a"] = "00011A03";
    d.extra["vendor_word_b"] = "00000120";
    return d;
}

// The record a scan makes of the simulated drive.
DriveRecord RecordOf(const simulated::DriveDescription& d, int platform) {
    const int n = d.driveNumber;
    // Model, firmware and config ID are repeated as literals rather than read from the
    // description, so an edit in SorvikDrive must be made here as well.
    DriveRecord record = MakerDrive(n, "KYT SV120 SSD", "SV1.10", "1SV12A03", platform);
    std::memcpy(record.identify, d.identify.data(), sizeof record.identify);
    record.transport = TransportAta; // the scan's finding; the updates use it
    return record;
}

// The task file of an ATA pass-through frame of either form, or null.
template <class Frame> const UCHAR* TaskFileOf(const std::vector<uint8_t>& input, Frame& frame) {
    // A longer input is accepted, since data may follow the structure; a shorter one would make
    // the copy read past its end.
    if (input.size() < sizeof frame)
        return nullptr;
    // The bytes are copied into the caller's frame, which gives them proper alignment and type.
    // The returned pointer points into that frame and is valid only as long as it lives.
    std::memcpy(&frame, input.data(), sizeof frame);
    return frame.CurrentTaskFile;
}

// The ATA commands (command, feature) a drive received in ATA frames.
std::vector<std::pair<uint8_t, uint8_t>> AtaCommands(const simulated::SimulatedDrive& drive) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const simulated::RecordedRequest& r : drive.requests()) {
        // Both frames live for one pass of the loop, long enough for taskFile, which points into
        // whichever one the control code selects. Requests with other codes give null and are left
        // out, so an empty result does not mean that the drive received nothing.
        ATA_PASS_THROUGH_EX ex;
        ATA_PASS_THROUGH_DIRECT direct;
        const UCHAR* taskFile = r.code == IOCTL_ATA_PASS_THROUGH ? TaskFileOf(r.input, ex)
                                : r.code == IOCTL_ATA_PASS_THROUGH_DIRECT
                                    ? TaskFileOf(r.input, direct)
                                    : nullptr;
        if (taskFile)
            out.emplace_back(taskFile[kAtaCommandOffset], taskFile[kAtaFeatureOffset]);
    }
    // The pairs keep the order in which the requests were recorded; the erase test relies on this
    // to check its sequence.
    return out;
}

// Fixture that joins the dialog and its engine to a simulated back end. A test adds a drive
// description, lists the matching record and clicks through the pages, while a ModalScript,
// created before the click that opens a box, answers it. Results are then read from the status
// text, its history and the requests recorded by the drive. The back end is installed only after
// the dialog has opened, and the dialog is closed before the back end is removed.
class EndToEndTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // The start-up scan runs on the empty back end; then the drives come.
        OpenDialog();
        // An ASSERT inside OpenDialog ends only that function, so its failure has to be checked
        // here before going on.
        ASSERT_FALSE(HasFatalFailure());
        platform::installBackend(&backend);
    }
    void TearDown() override {
        CloseDialog();
        // The back end is a member of the fixture, so it is uninstalled here, before it is
        // destroyed.
        platform::installBackend(nullptr);
        ActionTest::TearDown();
    }
    // Lists the drives and clicks the row of the first one.
    void ListAndClick(const std::vector<DriveRecord>& records) {
        ListDrives(records);
        QListWidget* list = DriveList();
        ASSERT_EQ(list->count(), static_cast<int>(records.size()));
        // visualItemRect gives viewport coordinates, so the click must go to the viewport and not
        // to the list widget itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        // The selection is the row in the list, not the drive number: drive 2 listed alone is
        // still selection 0.
        ASSERT_EQ(dialog->GetSelectedDrive(), 0);
        ASSERT_TRUE(DriveTabsEnabled());
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
};

TEST_F(EndToEndTest, SmartReportOfASorvikDrive) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Details, Qt::LeftButton);
    ASSERT_TRUE(Details()->isVisible());
    EXPECT_EQ(Details()->ui->label->text(), "Details  Drive1");

    ModalScript script;
    QString shown;
    // The text is copied before accept closes the report. Any other dialog is accepted too, so
    // that an unexpected one ends and shows up in the class names below instead of blocking the
    // test.
    script.OnDialog([&](QDialog* report) {
        if (auto* smart = qobject_cast<QCSmartReadData*>(report))
            shown = smart->report;
        report->accept();
    });
    QTest::mouseClick(Details()->ui->btn_Smart, Qt::LeftButton);
    // The report may open after the click has returned, so events are pumped until the script has
    // seen a dialog.
    ASSERT_TRUE(PumpUntil([&] { return !script.Seen().empty(); }));
    EXPECT_EQ(script.ClassNames(), std::vector<QString>{"QCSmartReadData"});

    // The report of the drive's own sector, as read on the wire.
    QCSmartReadData expected;
    expected.owner = dialog.get();
    expected.BuildSmartReport(d.smart.data());
    EXPECT_EQ(shown, expected.report);
    // Both reports are built by the same code and would share a mistake in it, so this fixed text
    // is checked separately.
    EXPECT_TRUE(shown.contains("SN000001")) << "the header names the selected drive";
    const auto commands = AtaCommands(drive);
    // Exactly one read is expected; a repeated one fails the test. Other SMART features are not
    // counted.
    EXPECT_EQ(std::count(commands.begin(), commands.end(),
                         std::make_pair(kSmartCommand, kSmartReadFeature)),
              1);
    EXPECT_TRUE(WaitIdle());
}

TEST_F(EndToEndTest, IdentifyReportOfTheSelectedDrive) {
    const simulated::DriveDescription d = SorvikDrive(2, kSecuritySupported);
    backend.addDrive(d);
    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Details, Qt::LeftButton);

    ModalScript script;
    QString shown;
    script.OnDialog([&](QDialog* report) {
        if (auto* identify = qobject_cast<QCIdentityData*>(report))
            shown = identify->report;
        report->accept();
    });
    QTest::mouseClick(Details()->ui->btn_Identity, Qt::LeftButton);
    // Checked without pumping events: the report must have opened and closed before mouseClick
    // returned.
    ASSERT_EQ(script.ClassNames(), std::vector<QString>{"QCIdentityData"});
    uint16_t words[256];
    // IDENTIFY words are stored low byte first. Word 128 comes from bytes 256 and 257, so 0x01 and
    // 0x00 give 0x0001.
    for (int i = 0; i < 256; ++i)
        words[i] = static_cast<uint16_t>(d.identify[2 * i] | (d.identify[2 * i + 1] << 8));
    QCIdentityData expected;
    expected.BuildIdentifyReport(words);
    EXPECT_EQ(shown, expected.report);
    // ATA strings hold two characters per word with the first in the high byte, so the name is
    // readable only if the report puts them in order.
    EXPECT_TRUE(shown.contains("KYT SV120 SSD"));
}

TEST_F(EndToEndTest, SecureEraseWithBothConfirmations) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    const std::vector<uint8_t> before = drive.userData();
    // Without data on the drive beforehand, the check for zeros after the erase would pass even if
    // nothing had been erased.
    ASSERT_FALSE(std::all_of(before.begin(), before.end(), [](uint8_t b) { return b == 0; }));
    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Security, Qt::LeftButton);
    ASSERT_TRUE(Security()->isVisible());
    EXPECT_EQ(Security()->ui->label->text(), "Security  Drive1");

    ModalScript script;
    script.Answers({MB::Ok, MB::Yes});
    QTest::mouseClick(Security()->ui->btn_Security, Qt::LeftButton);
    ASSERT_TRUE(WaitForStatusText("Secure Erase complete"));
    EXPECT_EQ(script.Titles(), (std::vector<QString>{"Secure Erase", "Secure Erase"}));

    // By now the status line shows the completion, so the earlier text has to be looked up in the
    // history.
    const std::vector<QString> texts = history->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Performing Secure Erase"), texts.end());
    const std::vector<uint8_t> after = drive.userData();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t b) { return b == 0; }))
        << "the drive's data are gone";
    const auto commands = AtaCommands(drive);
    // Only the two erase opcodes are kept, so other commands do not disturb the comparison. It
    // demands each exactly once, with the prepare first, as ATA requires.
    std::vector<uint8_t> erase;
    for (const auto& c : commands)
        if (c.first == kSecurityErasePrepare || c.first == kSecurityEraseUnit)
            erase.push_back(c.first);
    EXPECT_EQ(erase, (std::vector<uint8_t>{kSecurityErasePrepare, kSecurityEraseUnit}));
    EXPECT_TRUE(WaitIdle());
}

TEST_F(EndToEndTest, DeclinedEraseLeavesTheDriveAlone) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Security, Qt::LeftButton);
    ModalScript script;
    script.Answers({MB::Ok, MB::No});
    QTest::mouseClick(Security()->ui->btn_Security, Qt::LeftButton);
    // A declined erase leaves no status text to wait for, so pending work is given time to run
    // before checking that nothing happened.
    Settle();
    EXPECT_EQ(script.Seen().size(), 2u);
    // The raw request list is used rather than AtaCommands, so a request of any kind would fail
    // the test.
    EXPECT_TRUE(drive.requests().empty()) << "nothing reached the drive";
    EXPECT_EQ(StatusText(), "");
}

TEST_F(EndToEndTest, EraseOfTheBootDriveNeverReachesIt) {
    const simulated::DriveDescription d = SorvikDrive(0, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    DriveRecord record = RecordOf(d, PlatformSorvik);
    // The boot flag belongs to the record, not to the simulated drive, and RecordOf does not set
    // it.
    record.isBootDrive = true;
    ListAndClick({record});
    QTest::mouseClick(dialog->ui->btn_Security, Qt::LeftButton);
    ModalScript script(MB::Yes);
    script.Answers({MB::Ok});
    QTest::mouseClick(Security()->ui->btn_Security, Qt::LeftButton);
    Settle();
    // Both confirmations come first, so the refusal happens after the user has agreed and not in
    // place of the questions.
    EXPECT_EQ(script.Titles(),
              (std::vector<QString>{"Secure Erase", "Secure Erase", "Primary Drive"}));
    EXPECT_EQ(StatusText(), "Secure Erase failed");
    EXPECT_TRUE(drive.requests().empty());
}

TEST_F(EndToEndTest, SmartButtonWhileTheEngineIsBusyReachesNoDrive) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Details, Qt::LeftButton);
    ModalScript script;
    // The flag is set by hand, so the engine counts as busy without any task running.
    engine->busy = true;
    QTest::mouseClick(Details()->ui->btn_Smart, Qt::LeftButton);
    Settle();
    engine->busy = false;
    // Settling again with the engine free would reveal a click that had been kept for later
    // instead of dropped.
    Settle();
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_EQ(StatusText(), "");
}

TEST_F(EndToEndTest, OfflineBiosUpdateIsRefusedByTheEngine) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    DriveRecord record = RecordOf(d, PlatformSorvik);
    record.hasBios = true;
    ListAndClick({record});
    // This must precede the click on Tools, since the warning is expected as soon as that page
    // opens.
    backend.setInternetConnected(false);
    ModalScript script;
    QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "WARNING: Internet connection is not available!");
    ASSERT_TRUE(Tools()->ui->btnBIOS->isEnabled());
    QTest::mouseClick(Tools()->ui->btnBIOS, Qt::LeftButton);
    Settle();
    // A single title also shows that opening the page offline raised no box, only the status
    // warning.
    EXPECT_EQ(script.Titles(), std::vector<QString>{"Network Error"});
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_FALSE(engine->busy);
}

TEST_F(EndToEndTest, FirmwareUpdateOfASorvikDriveThroughTheServer) {
    const simulated::DriveDescription d = SorvikDrive(1, kSecuritySupported);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    backend.setInternetConnected(true);
    testhttp::LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    engine->SetFirmwareServer("127.0.0.1", server.Port());
    // The image named by the config ID, with its revision at bytes 256-263.
    QByteArray image = testsupport::makeTestImage(40000, 5);
    const QByteArray revision = "SV2.00XY";
    // The eight characters fill bytes 256 to 263 exactly; a revision of another length would not
    // match that field.
    for (int i = 0; i < revision.size(); ++i)
        image[256 + i] = revision[i];
    const QString path = QString("/support/firmware/%1/release/1SV12A03")
                             .arg(QString::fromLatin1(settings::kFirmwareToken));
    server.SetAnswer(path, testhttp::Answer::Ok(image));

    ListAndClick({RecordOf(d, PlatformSorvik)});
    QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "") << "online: no warning";
    ModalScript script; // the engine's notices are acknowledged
    QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    // Read straight after the click, so the status must be set by the click itself and not by
    // later events.
    EXPECT_EQ(StatusText(), "Downloading Firmware");
    ASSERT_TRUE(WaitForStatusText("Download Firmware Complete"));
    ASSERT_TRUE(WaitIdle());
    const std::vector<QString> texts = history->Texts();
    // 64 sectors of 512 bytes are 32768 bytes, less than the 40000 of the image, so this is not
    // the text for its full size.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Downloading....  64 Sectors"), texts.end());
    EXPECT_GE(server.RequestCount(path), 1);
    EXPECT_TRUE(script.Seen().empty()) << "no box on the way";
    const auto commands = AtaCommands(drive);
    // Only the presence of the command is checked, as the number of them depends on how the image
    // is split.
    EXPECT_GT(std::count_if(commands.begin(), commands.end(),
                            [](const auto& c) { return c.first == kDownloadMicrocode; }),
              0)
        << "the image went to the drive";
}

} // namespace
