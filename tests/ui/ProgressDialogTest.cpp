// The timed progress dialog: one step a second through the platform clock,
// the GUI thread handling events meanwhile, closed early by its window.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include <QPointer>
#include <QProgressDialog>
#include <QTest>

using namespace uitest;

namespace {

// One reading taken during a wait: milliseconds since Record was called, the bar's value, and
// whether the window was showing. A value of -100 means the dialog had no progress window at all;
// the bar itself runs from 0 to 100, so the two can't be confused.
struct Sample {
    uint64_t atMs;
    int value;
    bool visible;
};

// The steps run inside one blocking call to OnShowProgressDialog, so a test can look at or disturb
// the window midway only through the clock's sleep hook. Record installs that hook and must come
// before the call it observes.
class ProgressRun : public DialogTest {
protected:
    // Samples the progress dialog at every slice of the wait.
    void Record(std::function<void(uint64_t)> also = {}) {
        // Clearing the sleeps makes totalSleptMs count from this point, the same moment that start
        // marks for the sample times. The samples vector is not cleared, so a second Record in one
        // test adds to the earlier readings.
        clock.clearSleeps();
        start = clock.nowMs();
        clock.setOnSleep([this, also](uint32_t) {
            const uint64_t at = clock.nowMs() - start;
            QProgressDialog* progress = dialog->progressDialog;
            // The sample is stored before the extra action runs, so a test that closes the window
            // at 2500 ms still gets a last sample showing the state just before the close.
            samples.push_back(
                {at, progress ? progress->value() : -100, progress && progress->isVisible()});
            if (also)
                also(at);
        });
    }
    void TearDown() override {
        // The hook reads the dialog and appends to samples, so it is removed before the base class
        // starts its own cleanup.
        clock.setOnSleep({});
        DialogTest::TearDown();
    }

    uint64_t start = 0;
    std::vector<Sample> samples;
};

TEST_F(ProgressRun, ThreeStepsShowZeroThirtyThreeAndSixtySixASecondApart) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record();
    dialog->OnShowProgressDialog(3);

    EXPECT_EQ(clock.totalSleptMs(), 3000u);
    ASSERT_FALSE(samples.empty());
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.atMs);
        // Step i of 3 shows i * 100 / 3 in whole numbers: 0, 33, 66. A sample is taken once its
        // slice has passed, so the one at exactly 1000 ms still belongs to the first step and
        // shows 0.
        const int expected = s.atMs <= 1000 ? 0 : s.atMs <= 2000 ? 33 : 66;
        EXPECT_EQ(s.value, expected);
        EXPECT_TRUE(s.visible);
    }
    QProgressDialog* progress = dialog->progressDialog;
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible()) << "cancelled at the end, which hides it";
    // A run that completes normally also ends as cancelled, so wasCanceled can't tell a finished
    // run from one closed early.
    EXPECT_TRUE(progress->wasCanceled());
    EXPECT_EQ(progress->parentWidget(), dialog.get());
    EXPECT_EQ(progress->windowTitle(), "KYTToolboxMP");
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->labelText(), "");
    EXPECT_EQ(progress->findChild<QPushButton*>(), nullptr) << "no cancel button";
}

// With 100 steps the value equals the step's index. Taking 1 from the time keeps a boundary sample
// in the step that is ending: 1000 ms gives 0, 1001 ms would give 1, and 100000 ms gives 99.
TEST_F(ProgressRun, AHundredStepsNeverShowAHundred) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record();
    dialog->OnShowProgressDialog(100);
    EXPECT_EQ(clock.totalSleptMs(), 100000u);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().value, 99);
    for (const Sample& s : samples)
        EXPECT_EQ(s.value, static_cast<int>((s.atMs - 1) / 1000)) << s.atMs;
}

// Zero and negative counts still leave a progress dialog object behind, but it stays hidden and
// the clock is not slept on.
TEST_F(ProgressRun, NoStepsShowNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (int steps : {0, -5}) {
        Record();
        dialog->OnShowProgressDialog(steps);
        EXPECT_TRUE(clock.sleeps().empty());
        ASSERT_NE(dialog->progressDialog, nullptr);
        EXPECT_FALSE(dialog->progressDialog->isVisible());
    }
}

TEST_F(ProgressRun, ClosingTheProgressWindowEndsTheSteps) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record([this](uint64_t at) {
        // The comparison is exact, so a wait slice has to end at 2500 ms; otherwise the window
        // stays open and all 100 steps run. That moment is halfway through the third step, hence
        // the last value of 2.
        if (at == 2500)
            dialog->progressDialog->close();
    });
    dialog->OnShowProgressDialog(100);
    EXPECT_EQ(clock.totalSleptMs(), 2500u) << "ended at the first look after the close";
    EXPECT_EQ(samples.back().value, 2);
    EXPECT_FALSE(dialog->progressDialog->isVisible());
}

// Escape ends the steps as the close button does: the dialog has no cancel
// button, and a window that only hid would be shown again by the next step.
TEST_F(ProgressRun, EscapeEndsTheStepsAndTheWindowStaysClosed) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record([this](uint64_t at) {
        if (at == 2500)
            QTest::keyClick(dialog->progressDialog, Qt::Key_Escape);
    });
    dialog->OnShowProgressDialog(100);
    EXPECT_EQ(clock.totalSleptMs(), 2500u) << "ended at the first look after Escape";
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().value, 2);
    EXPECT_TRUE(dialog->progressDialog->wasCanceled());
    EXPECT_FALSE(dialog->progressDialog->isVisible());
    EXPECT_TRUE(dialog->isVisible()) << "Escape reaches only the progress window";
}

TEST_F(ProgressRun, ClosingTheMainWindowEndsTheSteps) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record([this](uint64_t at) {
        // 1200 ms falls inside the second step, so the total shows that the wait is cut short at
        // once and not at the next full second.
        if (at == 1200)
            dialog->close();
    });
    dialog->OnShowProgressDialog(100);
    EXPECT_EQ(clock.totalSleptMs(), 1200u);
}

TEST_F(ProgressRun, StatusCodesAreHandledDuringTheSteps) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    QString textAt2000;
    Record([this, &textAt2000](uint64_t at) {
        if (at == 1500) {
            // The hook runs on the GUI thread and joins the worker there, so OnEngineStatus must
            // return without waiting for the GUI thread, or both would block. The text is read
            // half a second later, giving the wait time to handle the handed-over status.
            std::thread worker([this] {
                QCToolboxDlg::OnEngineStatus(dialog.get(), StatusBuildingMappingTable, 0);
            });
            worker.join();
        }
        if (at == 2000)
            textAt2000 = StatusText();
    });
    dialog->OnShowProgressDialog(3);
    EXPECT_EQ(textAt2000,
              "Building new mapping table which may take up to 2 minutes, please wait ");
}

TEST_F(ProgressRun, ANewProgressDialogReplacesTheLast) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    dialog->OnShowProgressDialog(1);
    // A QPointer becomes null when its object is destroyed, so the old dialog can be checked
    // afterwards without touching freed memory.
    QPointer<QProgressDialog> first = dialog->progressDialog;
    Record();
    dialog->OnShowProgressDialog(1);
    EXPECT_NE(dialog->progressDialog, first.data());
    // Deferred deletions are delivered explicitly here, because no event loop runs between the
    // second call and the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the previous one is released";
}

// The engine's signal reaches the slot queued from the worker.
TEST_F(ProgressRun, InfoProgressFromTheWorkerRunsTheSteps) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    Record();
    std::thread worker([this] { emit engine->infoProgress(2); });
    worker.join();
    // The worker has finished but the GUI thread has handled no events yet, so an untouched clock
    // shows the steps did not run in the emitting thread. PumpUntil then lets them run: two steps
    // show 0 and 50.
    EXPECT_TRUE(clock.sleeps().empty()) << "not run on the worker";
    ASSERT_TRUE(PumpUntil([&] { return clock.totalSleptMs() == 2000; }));
    EXPECT_EQ(samples.back().value, 50);
}

} // namespace
