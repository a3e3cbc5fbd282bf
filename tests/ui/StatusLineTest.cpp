// The engine's status codes on the status line: every text of the table,
// from the worker thread and from the GUI thread, in the order sent.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "ui/StatusHandOver.h"

#include <QSignalSpy>

using namespace uitest;

namespace {

using StatusLineTest = DialogTest;

// Only the progress code shows its value: 64 gives "Downloading....  64 Sectors", while the 64
// beside the unknown code 99 must leave no trace. An empty text is a real result that clears the
// line, so it must not be confused with null.
struct StatusCase {
    int code;
    int value;
    const char* text; // null: the status line stays as it was
};

// The row order matters, because WorkerCallsKeepTheirOrder sends the whole table in one go and
// derives its expected sequence from it. Neighbouring rows with a text need different texts, or
// folding would hide one of them. Scan completion and SMART data readiness do more than set a text
// and are tested on their own further down.
const StatusCase kStatusCases[] = {
    {StatusMicrocodeReadError, 0, "Error Reading microcode file"},
    {StatusDriveOpenFailed, 0, "Open Drive failed"},
    {StatusFirmwareFailed, 0, "Download Firmware Failed"},
    {StatusFirmwareComplete, 0, "Download Firmware Complete"},
    {StatusFirmwareProgress, 64, "Downloading....  64 Sectors"},
    {StatusFirmwareProgress, -3, "Downloading....  -3 Sectors"},
    {StatusFormatFailed, 0, "Set LBA offset failed"},
    {StatusFormatComplete, 0, "Set LBA offset complete"},
    {StatusEraseFailed, 0, "Secure Erase failed"},
    {StatusEraseComplete, 0, "Secure Erase complete"},
    {StatusErasing, 0, "Performing Secure Erase"},
    {StatusScanningDrives, 0, "Scanning for Drives"},
    {StatusClear, 0, ""},
    {StatusBiosFailed, 0, "Download BIOS Failed"},
    {StatusBiosComplete, 0, "Download BIOS Complete"},
    {StatusBuildingMappingTable, 0,
     "Building new mapping table which may take up to 2 minutes, please wait "},
    // Codes that change nothing here, and one the engine never sends.
    {StatusWaitFailed, 0, nullptr},
    {StatusStarted, 0, nullptr},
    {StatusLogOpenFailed, 0, nullptr},
    {StatusLogOpened, 0, nullptr},
    {StatusLogClosed, 0, nullptr},
    {StatusSctStatusFailed, 0, nullptr},
    {StatusFormatStarted, 0, nullptr},
    {99, 64, nullptr},
    {-1, 0, nullptr},
};

// Must differ from every text in the table; otherwise a code that leaves the line alone would look
// the same as one that writes it.
const char kBefore[] = "text before";

QString Expected(const StatusCase& c) {
    return c.text ? QString::fromLatin1(c.text) : QString::fromLatin1(kBefore);
}

TEST_F(StatusLineTest, GuiThreadCallsAreHandledAtOnce) {
    OpenDialog();
    // An ASSERT that fails inside OpenDialog returns from OpenDialog only, so the test has to stop
    // itself before it uses a half-prepared dialog.
    ASSERT_FALSE(HasFatalFailure());
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.code);
        // Reset for each row, so that a null row is compared with kBefore and not with the text
        // the previous row left.
        dialog->SetStatusText(kBefore);
        QCToolboxDlg::OnEngineStatus(dialog.get(), c.code, c.value);
        // No events are pumped between the call and this check, so it holds only if the code was
        // handled inside the call itself.
        EXPECT_EQ(StatusText(), Expected(c));
    }
}

TEST_F(StatusLineTest, WorkerThreadCallsWaitForTheGuiThread) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.code);
        dialog->SetStatusText(kBefore);
        std::thread worker([&] { QCToolboxDlg::OnEngineStatus(dialog.get(), c.code, c.value); });
        // Joining blocks the GUI thread, so the worker's call has to return without waiting for
        // that thread; a blocking hand-over would hang here.
        worker.join();
        EXPECT_EQ(StatusText(), kBefore) << "nothing is touched off the GUI thread";
        QCoreApplication::processEvents();
        EXPECT_EQ(StatusText(), Expected(c));
    }
}

TEST_F(StatusLineTest, WorkerCallsKeepTheirOrder) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    dialog->SetStatusText(kBefore);
    // The start-up scan has already handed calls over, so the test counts from this baseline.
    const int before = history->HandedOver();
    std::thread worker([&] {
        for (const StatusCase& c : kStatusCases)
            QCToolboxDlg::OnEngineStatus(dialog.get(), c.code, c.value);
    });
    worker.join();
    // Each row counts as one handed-over call, including those that change no text. The condition
    // is checked only between rounds of event processing, so the last counted call has also been
    // delivered.
    ASSERT_TRUE(PumpUntil([&] {
        return history->HandedOver() - before == static_cast<int>(std::size(kStatusCases));
    }));

    // Builds what StatusHistory::Texts() should report: kBefore, then each new text, with repeats
    // folded. Null rows keep the current text and so add nothing.
    std::vector<QString> expected = {kBefore};
    QString current = kBefore;
    for (const StatusCase& c : kStatusCases) {
        if (c.text)
            current = c.text;
        if (expected.back() != current)
            expected.push_back(current);
    }
    const std::vector<QString> texts = history->Texts();
    // Earlier texts from the start-up scan may come first, so only the tail is compared. Without
    // this check, a short history would put the iterator below before the beginning of the vector.
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<QString>(texts.end() - expected.size(), texts.end()), expected);
}

TEST_F(StatusLineTest, SmartDataReadyEmitsSendDataAndLeavesTheText) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy sent(dialog.get(), &QCToolboxDlg::sendData);
    dialog->SetStatusText(kBefore);
    // On the GUI thread the signal is emitted within the call, hence the count of 1 with no events
    // pumped.
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusSmartDataReady, 0);
    EXPECT_EQ(sent.count(), 1);
    std::thread worker(
        [&] { QCToolboxDlg::OnEngineStatus(dialog.get(), StatusSmartDataReady, 0); });
    worker.join();
    EXPECT_EQ(sent.count(), 1) << "not emitted on the worker";
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.count(), 2);
    EXPECT_EQ(StatusText(), kBefore);
}

TEST_F(StatusLineTest, ScanCompleteFromTheWorkerRefreshesTheList) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<DriveRecord> records = {MakeDrive(1, "KYT S100", "S1000100")};
    // The table is filled before the code is sent, because the code carries no records itself; the
    // list is built from what the engine holds.
    engine->PublishDriveTable(records.data(), 1);
    std::thread worker([&] { QCToolboxDlg::OnEngineStatus(dialog.get(), StatusScanComplete, 0); });
    worker.join();
    EXPECT_EQ(DriveList()->count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(DriveList()->count(), 1);
    EXPECT_EQ(DriveList()->item(0)->text(), "Drive1 - KYT S100");
    EXPECT_EQ(StatusText(), "") << "drives found: the status line is emptied";
}

// The engine's own worker reaches the status line through the hand-over:
// each of the rescan's codes arrives as a call handed to the GUI thread.
TEST_F(StatusLineTest, TheEnginesWorkerReportsThroughTheGuiThread) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    const int before = history->HandedOver();
    engine->RequestRescan();
    // The history stores the text before each call, so three calls leave "Scanning for Drives",
    // then "", and the text now on the label is the final message. That is why the last three
    // entries are checked.
    ASSERT_TRUE(PumpUntil([&] { return history->HandedOver() - before >= 3; }));
    const std::vector<QString> texts = history->Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "Scanning for Drives");
    EXPECT_EQ(texts[texts.size() - 2], "");
    EXPECT_EQ(texts.back(), "No KYT Technology drive found!");
}

TEST_F(StatusLineTest, NothingIsHandedToADialogThatIsGone) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    int ran = 0;
    std::thread live([&] { EXPECT_TRUE(statushandover::Post(dialog.get(), [&ran] { ++ran; })); });
    live.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);

    // Kept only as an address: after CloseDialog it points to a destroyed object, so the hand-over
    // must turn it down without following it.
    QCToolboxDlg* gone = dialog.get();
    CloseDialog();
    std::thread late([&] { EXPECT_FALSE(statushandover::Post(gone, [&ran] { ++ran; })); });
    late.join();
    // The engine's late report takes the same road and is dropped too.
    std::thread report([gone] { QCToolboxDlg::OnEngineStatus(gone, StatusErasing, 0); });
    report.join();
    // Gives a wrongly queued call the chance to run, which would raise the count to 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}

} // namespace
