// The hidden key combinations: a letter with any modifier switches test
// mode (with its box and label) or the device log; without a modifier, or a
// modifier alone, nothing happens.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "ui/HiddenKeys.h"

#include <QFile>
#include <QTest>

using namespace uitest;

namespace {

using HiddenKeysTest = DialogTest;

// The last entry holds two modifiers at once, so a test for exactly one modifier would not pass.
// Each entry goes through a full on and off round below.
const Qt::KeyboardModifiers kModifiers[] = {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier,
                                            Qt::MetaModifier,
                                            Qt::ControlModifier | Qt::ShiftModifier};

TEST_F(HiddenKeysTest, TheFourLettersAreDistinct) {
    const int letters[] = {hiddenkeys::kTestModeOn, hiddenkeys::kTestModeOff,
                           hiddenkeys::kLoggingOn, hiddenkeys::kLoggingOff};
    // With j starting at i + 1 each pair is compared once: four letters give six comparisons. Two
    // equal letters would make one key stand for two actions.
    for (int i = 0; i < 4; ++i) {
        // Qt's codes for A to Z are contiguous, so the two bounds are enough to prove a letter.
        EXPECT_GE(letters[i], Qt::Key_A);
        EXPECT_LE(letters[i], Qt::Key_Z);
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(letters[i], letters[j]);
    }
}

TEST_F(HiddenKeysTest, TestModeOnWithAnyModifierShowsItsBoxEveryTime) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (Qt::KeyboardModifiers modifiers : kModifiers) {
        SCOPED_TRACE(static_cast<int>(modifiers));
        // A new answerer for each modifier starts the count at zero, which is why the sizes below
        // are 2 and then 3 in every round. It must exist before the key is sent, since the box
        // opens during the click.
        BoxAnswerer answerer;
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kTestModeOn), modifiers);
        EXPECT_TRUE(engine->testMode);
        EXPECT_TRUE(dialog->testFirmwareLabel->isVisible());
        // Pressed again while on: the box shows again.
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kTestModeOn), modifiers);
        ASSERT_EQ(answerer.Boxes().size(), 2u);
        for (const BoxAnswerer::Seen& box : answerer.Boxes()) {
            EXPECT_EQ(box.title, "Test");
            EXPECT_EQ(box.text, "Test Mode Activated");
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.parent, dialog.get());
        }

        // Switching off also resets the mode for the next modifier; otherwise its first press
        // would find the mode already on.
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kTestModeOff), modifiers);
        EXPECT_FALSE(engine->testMode);
        EXPECT_FALSE(dialog->testFirmwareLabel->isVisible());
        ASSERT_EQ(answerer.Boxes().size(), 3u);
        EXPECT_EQ(answerer.Boxes()[2].title, "Test");
        EXPECT_EQ(answerer.Boxes()[2].text, "Test Mode De-Activated");
        EXPECT_EQ(answerer.Boxes()[2].icon, QMessageBox::Warning);
    }
}

TEST_F(HiddenKeysTest, TheLabelShowsOnlyOnceTheBoxIsClosed) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // Starts as true, the failing value, so the test also fails if the probe never meets a box.
    bool labelWhileBoxOpen = true;
    QTimer probe;
    // A zero interval fires on every pass of the event loop, the box's own nested loop included.
    // Until a box is the active modal widget the probe returns and tries again.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The label must be read before the click on OK, because closing the box lets the key
        // handler go on and show it.
        labelWhileBoxOpen = dialog->testFirmwareLabel->isVisible();
        box->button(QMessageBox::Ok)->click();
        probe.stop();
    });
    probe.start();
    QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kTestModeOn),
                    Qt::ControlModifier);
    EXPECT_FALSE(labelWhileBoxOpen);
    EXPECT_TRUE(dialog->testFirmwareLabel->isVisible());
}

TEST_F(HiddenKeysTest, LettersWithoutAModifierOrAModifierAloneDoNothing) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer;
    // Only the two "on" letters are tried: mode and log start off, so an "off" letter that wrongly
    // worked would change nothing here.
    for (int letter : {hiddenkeys::kTestModeOn, hiddenkeys::kLoggingOn})
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(letter), Qt::NoModifier);
    QTest::keyClick(dialog.get(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(dialog.get(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(dialog.get(), Qt::Key_Q, Qt::ControlModifier); // not one of the four
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_FALSE(engine->testMode);
    EXPECT_FALSE(dialog->testFirmwareLabel->isVisible());
    EXPECT_EQ(engine->log.enabled, 0);
}

TEST_F(HiddenKeysTest, LoggingLettersSwitchTheDeviceLogWithoutABox) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer answerer;
    // On goes with Alt and off with Control, so the two presses need not share a modifier.
    QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kLoggingOn), Qt::AltModifier);
    // The flag is checked straight after the key, while the file needs the wait below because the
    // worker thread writes it.
    EXPECT_EQ(engine->log.enabled, 1);
    // The worker opens the log and reports it; the file gets its header.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists("KYTTechnology.log"); }));
    QTest::keyClick(dialog.get(), static_cast<Qt::Key>(hiddenkeys::kLoggingOff),
                    Qt::ControlModifier);
    EXPECT_EQ(engine->log.enabled, 0);
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_FALSE(engine->testMode);
    EXPECT_FALSE(QFile::exists("KYT Technology.log")) << "the start-up open did nothing";
}

} // namespace
