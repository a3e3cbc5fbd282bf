// Closing the main window while a drive operation is queued or running asks
// first (No by default) and stays open on No; idle, it closes at once.
#include "ActionHarness.h"

#include <QTest>

using namespace uitest;
using MB = QMessageBox;

namespace {

using CloseWhileBusyTest = ActionTest;

TEST_F(CloseWhileBusyTest, IdleWindowClosesWithoutAQuestion) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ModalScript script(MB::No);
    EXPECT_TRUE(dialog->close());
    Settle();
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CloseWhileBusyTest, NoKeepsTheWindowOpenAndYesClosesIt) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    engine->busy = true; // an update or erase queued or running
    {
        ModalScript script(MB::No);
        EXPECT_FALSE(dialog->close());
        ASSERT_EQ(script.Seen().size(), 1u);
        const Modal& box = script.Seen()[0];
        EXPECT_EQ(box.icon, MB::Warning);
        EXPECT_EQ(box.parent, dialog.get());
        EXPECT_EQ(box.buttons, MB::Yes | MB::No);
        EXPECT_EQ(box.defaultButton, MB::No);
        EXPECT_EQ(box.escapeButton, MB::No);
        EXPECT_TRUE(box.text.contains("unusable")) << box.text.toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }
    {
        // Escape at the question is No as well.
        ModalScript script(MB::NoButton);
        EXPECT_FALSE(dialog->close());
        EXPECT_EQ(script.Seen().size(), 1u);
        EXPECT_TRUE(dialog->isVisible());
    }
    {
        ModalScript script(MB::Yes);
        EXPECT_TRUE(dialog->close());
        EXPECT_EQ(script.Seen().size(), 1u);
        EXPECT_FALSE(dialog->isVisible());
    }
    engine->busy = false;
}

TEST_F(CloseWhileBusyTest, EscapeNeverClosesTheWindow) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    engine->busy = true;
    ModalScript script(MB::Yes);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    Settle();
    engine->busy = false;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(script.Seen().empty());
}

} // namespace
