// The hidden key combinations with the keyboard focus where a user leaves it:
// on a page's button, or in the drive list. The key goes to the focused
// widget first and up through its page (and the page's key filter) to the
// main window only while nobody takes it: a page's buttons take no letter,
// so every modifier works there; the drive list takes Shift with a letter for
// its own search, so there only Ctrl, Alt or Meta reach the main window.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "ui/HiddenKeys.h"

#include <QTest>

using namespace uitest;

namespace {

// Counts the letter key presses that reach the main window itself.
class KeysAtWindow : public QObject {
public:
    explicit KeysAtWindow(QWidget* window) { window->installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The modifier's own press (which QTest sends first) is no letter.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                ++count_;
        }
        return false;
    }

private:
    int count_ = 0;
};

struct FocusPlace {
    const char* what;
    void (QCToolboxDlg::*showPage)();
    const char* page;
    const char* widget;
};

// The Drives page is placed with no selection; the others need a drive.
const FocusPlace kPlaces[] = {
    {"drive list", &QCToolboxDlg::HlpCreateDrivesPage, "QCDrives", "packageListvalues"},
    {"Tools page", &QCToolboxDlg::HlpCreateToolsPage, "QCTools", "btnUpdate"},
    {"Tools page BIOS", &QCToolboxDlg::HlpCreateToolsPage, "QCTools", "btnBIOS"},
    {"Security page", &QCToolboxDlg::HlpCreateSecurityPage, "QCSecurity", "btn_Security"},
    {"Details page IDENTIFY", &QCToolboxDlg::HlpCreateDetailsPage, "QCDetails", "btn_Identity"},
    {"Details page SMART", &QCToolboxDlg::HlpCreateDetailsPage, "QCDetails", "btn_Smart"},
};

struct KeyCase {
    Qt::KeyboardModifiers modifiers;
    bool reachesWindowFromList; // the list's search takes Shift with a letter
};

const KeyCase kKeyCases[] = {
    {Qt::ControlModifier, true}, {Qt::AltModifier, true},
    {Qt::MetaModifier, true},    {Qt::ControlModifier | Qt::ShiftModifier, true},
    {Qt::ShiftModifier, false},
};

class HiddenKeysFocusTest : public DialogTest {
protected:
    // Shows the place's page with a drive listed (and selected, where the
    // page needs it) and gives its widget the focus, as a click would. The
    // drive has a BIOS, so that the Tools page shows its BIOS row.
    QWidget* FocusOn(const FocusPlace& place) {
        (dialog.get()->*place.showPage)();
        DriveRecord drive = MakeDrive(1, "KYT MERIN M2 512GB", "SV1.12");
        drive.hasBios = true;
        drive.biosVersion = "2.1.4";
        ListDrives({drive});
        dialog->OnDriveSelected(0);
        auto* page = Find<QDialog>(place.page);
        if (page == nullptr || !page->isVisible())
            return nullptr;
        auto* widget = page->findChild<QWidget*>(QString::fromLatin1(place.widget));
        if (widget == nullptr)
            return nullptr;
        return Refocus(widget) ? widget : nullptr;
    }

    // The main window active again (a box took it while it was open) and
    // the focus in widget.
    bool Refocus(QWidget* widget) {
        QApplication::setActiveWindow(dialog.get());
        widget->setFocus(Qt::MouseFocusReason);
        return QApplication::focusWidget() == widget;
    }

    // Runs `check(focused, modifiers, reaches)` with the focus on every place
    // and for every modifier case; `reaches` tells whether the window, not
    // the drive list's search, gets the letter.
    template <class Check> void FromEveryPlace(Check check) {
        OpenDialog();
        ASSERT_FALSE(HasFatalFailure());
        for (const FocusPlace& place : kPlaces) {
            for (const KeyCase& c : kKeyCases) {
                SCOPED_TRACE(std::string(place.what) + ", modifiers " +
                             std::to_string(static_cast<int>(c.modifiers)));
                QWidget* focused = FocusOn(place);
                ASSERT_NE(focused, nullptr);
                const bool reaches = c.reachesWindowFromList ||
                                     QString::fromLatin1(place.widget) != "packageListvalues";
                check(focused, c.modifiers, reaches);
                if (HasFatalFailure())
                    return;
            }
        }
    }

    void Press(int letter, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(letter), modifiers);
    }
};

TEST_F(HiddenKeysFocusTest, TestModeLettersFromEveryPageAndTheDriveList) {
    FromEveryPlace([&](QWidget* focused, Qt::KeyboardModifiers modifiers, bool reaches) {
        KeysAtWindow atWindow(dialog.get());
        BoxAnswerer answerer;

        Press(hiddenkeys::kTestModeOn, modifiers);
        EXPECT_EQ(atWindow.Count(), reaches ? 1 : 0);
        EXPECT_EQ(engine->testMode, reaches);
        EXPECT_EQ(dialog->testFirmwareLabel->isVisible(), reaches);
        ASSERT_EQ(answerer.Boxes().size(), reaches ? 1u : 0u);
        if (reaches) {
            EXPECT_EQ(answerer.Boxes()[0].text, "Test Mode Activated");
            EXPECT_EQ(answerer.Boxes()[0].parent, dialog.get());
        }

        // The box took the focus while it was open; back where it was.
        ASSERT_TRUE(Refocus(focused));
        engine->testMode = true;
        Press(hiddenkeys::kTestModeOff, modifiers);
        EXPECT_EQ(engine->testMode, !reaches);
        EXPECT_FALSE(dialog->testFirmwareLabel->isVisible());
        engine->testMode = false;
    });
}

TEST_F(HiddenKeysFocusTest, LoggingLettersFromEveryPageAndTheDriveList) {
    FromEveryPlace([&](QWidget* focused, Qt::KeyboardModifiers modifiers, bool reaches) {
        BoxAnswerer answerer;
        Press(hiddenkeys::kLoggingOn, modifiers);
        EXPECT_EQ(engine->log.enabled, reaches ? 1 : 0);
        Press(hiddenkeys::kLoggingOff, Qt::ControlModifier);
        EXPECT_EQ(engine->log.enabled, 0);

        Press(hiddenkeys::kLoggingOn, Qt::ControlModifier);
        ASSERT_EQ(engine->log.enabled, 1);
        Press(hiddenkeys::kLoggingOff, modifiers);
        EXPECT_EQ(engine->log.enabled, reaches ? 0 : 1);
        Press(hiddenkeys::kLoggingOff, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_TRUE(answerer.Boxes().empty());
    });
}

// Without a modifier a letter does nothing wherever the focus is, and
// Escape in a page neither hides the page nor closes the main window.
TEST_F(HiddenKeysFocusTest, PlainLettersAndEscapeInAPageChangeNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (const FocusPlace& place : kPlaces) {
        SCOPED_TRACE(place.what);
        ASSERT_NE(FocusOn(place), nullptr);
        BoxAnswerer answerer;
        for (int letter : {hiddenkeys::kTestModeOn, hiddenkeys::kLoggingOn})
            Press(letter, Qt::NoModifier);
        Press(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_TRUE(answerer.Boxes().empty());
        EXPECT_FALSE(engine->testMode);
        EXPECT_EQ(engine->log.enabled, 0);
        EXPECT_TRUE(Find<QDialog>(place.page)->isVisible());
        EXPECT_TRUE(dialog->isVisible());
    }
}

} // namespace
