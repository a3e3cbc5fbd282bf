// MessageBoxA as the user interface answers it: the box shows on the GUI
// thread over the main dialog, and the asking thread waits for the answer;
// once the dialog is gone nobody is asked and the safe answer comes back.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "platform/win32.h"

#include <atomic>

using namespace uitest;

namespace {

using MessageBoxTest = DialogTest;

// Asks from a thread of its own, as the engine's worker does.
class Asker {
public:
    Asker(const char* text, const char* caption, UINT type)
        : thread_([=] {
              answer_ = MessageBoxA(nullptr, text, caption, type);
              done_ = true;
          }) {}
    ~Asker() {
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_; }
    int Answer() {
        thread_.join();
        return answer_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> answer_{0};
    std::thread thread_;
};

struct AnswerCase {
    UINT type;
    QMessageBox::StandardButton button;
    int answer;
};

const AnswerCase kAnswerCases[] = {
    {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok, IDOK},
    {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Cancel, IDCANCEL},
    {MB_YESNO, QMessageBox::Yes, IDYES},
    {MB_YESNO, QMessageBox::No, IDNO},
    {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, IDOK},
};

TEST_F(MessageBoxTest, AQuestionFromAnotherThreadShowsOnTheGuiThread) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.answer);
        BoxAnswerer answerer(c.button);
        Asker asker("The drive has this BIOS version already. Update anyway?", "BIOS", c.type);
        ASSERT_TRUE(PumpUntil([&] { return asker.Done(); }));
        EXPECT_EQ(asker.Answer(), c.answer);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        const BoxAnswerer::Seen& box = answerer.Boxes()[0];
        EXPECT_TRUE(box.onGuiThread);
        EXPECT_EQ(box.parent, dialog.get());
        EXPECT_EQ(box.title, "BIOS");
        EXPECT_EQ(box.text, "The drive has this BIOS version already. Update anyway?");
    }
}

TEST_F(MessageBoxTest, IconsFollowTheBoxType) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer(QMessageBox::Ok);
    MessageBoxA(nullptr, "w", "t", MB_OKCANCEL | MB_ICONWARNING);
    MessageBoxA(nullptr, "i", "t", MB_OK | MB_ICONINFORMATION);
    MessageBoxA(nullptr, "n", "t", MB_OK);
    ASSERT_EQ(answerer.Boxes().size(), 3u);
    EXPECT_EQ(answerer.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.Boxes()[1].icon, QMessageBox::Information);
    EXPECT_EQ(answerer.Boxes()[2].icon, QMessageBox::NoIcon);
}

TEST_F(MessageBoxTest, OnTheGuiThreadTheBoxShowsDirectly) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer(QMessageBox::Cancel);
    EXPECT_EQ(MessageBoxA(nullptr, "Continue?", "Ruvadur", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, "Continue?");
}

TEST_F(MessageBoxTest, OnceTheDialogIsGoneTheSafeAnswerComesWithoutABox) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer(QMessageBox::Ok);
    // The dialog goes first, without the engine's shutdown (which would put
    // the platform's default back by itself).
    history.reset();
    dialog.reset();
    for (UINT type : {MB_OKCANCEL, MB_YESNO}) {
        Asker asker("Update anyway?", "BIOS", type);
        const int answer = asker.Answer(); // returns without the GUI thread's help
        EXPECT_EQ(answer, type == MB_YESNO ? IDNO : IDCANCEL);
    }
    EXPECT_EQ(MessageBoxA(nullptr, "Update anyway?", "BIOS", MB_OKCANCEL), IDCANCEL);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MessageBoxTest, AQuestionPendingWhenTheDialogGoesIsReleased) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer(QMessageBox::Ok);
    Asker asker("Update anyway?", "BIOS", MB_OKCANCEL);
    // Whether the question was posted before the dialog went or not, it is
    // dropped with the dialog and the thread gets the safe answer.
    history.reset();
    dialog.reset();
    EXPECT_EQ(asker.Answer(), IDCANCEL);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MessageBoxTest, InfoMessagesShowAsInformationBoxes) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer(QMessageBox::Ok);
    dialog->OnShowInfoMsg("Primary Drive", "Secure erase is not supported on boot drive!");
    // From the worker the engine's signal arrives queued.
    std::thread worker([this] { emit engine->infoMessage("Update", "Done"); });
    worker.join();
    EXPECT_EQ(answerer.Boxes().size(), 1u) << "the worker's message waits for the GUI thread";
    ASSERT_TRUE(PumpUntil([&] { return answerer.Boxes().size() == 2; }));
    const BoxAnswerer::Seen& direct = answerer.Boxes()[0];
    EXPECT_EQ(direct.title, "Primary Drive");
    EXPECT_EQ(direct.text, "Secure erase is not supported on boot drive!");
    EXPECT_EQ(direct.icon, QMessageBox::Information);
    EXPECT_EQ(direct.parent, dialog.get());
    EXPECT_EQ(answerer.Boxes()[1].title, "Update");
    EXPECT_EQ(answerer.Boxes()[1].text, "Done");
}

} // namespace
