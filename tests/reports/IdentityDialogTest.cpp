// The IDENTIFY report dialog, offscreen: its make-up, the report shown as
// plain text in a monospaced font, and the text edit following its size.
#include "tests/reports/ReportFixture.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QtTest/QTest>

namespace {

// Each test gets its own dialog and a zeroed word array from the fixture and reads the outcome
// back from the dialog's child text edit. Where a report is needed, the test sets words first,
// then calls build(), which stores the text in dialog.report, and then ShowReport(), which puts it
// on screen; the order matters because each step works on what the one before left. The other
// tests look at the dialog as constructed, or at its layout after showing and resizing.
class IdentityDialogTest : public IdentifyReportTest {
protected:
    QTextEdit* textEdit() { return dialog.findChild<QTextEdit*>(QStringLiteral("textEdit")); }
};

TEST_F(IdentityDialogTest, IsMadeAsTheFormSays) {
    EXPECT_EQ(dialog.objectName(), QStringLiteral("QCIdentityData"));
    EXPECT_EQ(dialog.parent(), nullptr);
    EXPECT_EQ(dialog.size(), QSize(840, 468));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("IDENTIFY DEVICE DATA"));
    QTextEdit* edit = textEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parent(), &dialog);
    // Before the first show the edit is 2 pixels larger than the 840 by 468 dialog in both
    // directions; the size that follows the dialog is checked in a later test.
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 842, 470));
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(dialog.log, nullptr);
    EXPECT_TRUE(dialog.report.isEmpty());
}

TEST_F(IdentityDialogTest, CurrentFormatIsBoldCourierNew10) {
    const QTextCharFormat format = textEdit()->currentCharFormat();
    EXPECT_EQ(format.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(format.fontPointSize(), 10.0);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontFixedPitch());
    EXPECT_EQ(format.fontStyleHint(), QFont::TypeWriter);
}

TEST_F(IdentityDialogTest, ShowsTheReportAsPlainText) {
    words[0] = 0x0040;
    // Padded to 40 characters, the text fills words 27 to 46: 15 characters and 25 blanks.
    setString(27, 40, "<b>not bold</b>");
    build();
    dialog.ShowReport();
    const QString shown = textEdit()->toPlainText();
    QString expected = dialog.report;
    // toPlainText() separates blocks with a bare "\n", so the report's "\r\n" has to be reduced
    // before the two can match.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.section(QLatin1Char('\n'), 0, 0), QStringLiteral("<IDENTIFY DEVICE DATA>"));
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>not bold</b>")));
    // One block per line, and the last line's end leaves an empty block.
    EXPECT_EQ(textEdit()->document()->blockCount(),
              dialog.report.count(QStringLiteral("\r\n")) + 1);
    EXPECT_EQ(textEdit()->document()->firstBlock().text(),
              QStringLiteral("<IDENTIFY DEVICE DATA>"));
}

TEST_F(IdentityDialogTest, ReportTakesTheMonospacedFont) {
    build();
    dialog.ShowReport();
    // Block numbers start at 0, so this is the seventh line; its first fragment carries the format
    // the inserted text really has.
    const QTextBlock block = textEdit()->document()->findBlockByNumber(6);
    ASSERT_TRUE(block.isValid());
    const QTextCharFormat format = block.begin().fragment().charFormat();
    const QFont font = format.font();
    EXPECT_EQ(font.families().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Bold);
    // QFontInfo describes the font the system matched, so a proportional substitute for Courier
    // New fails here.
    const QFontInfo info(font);
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
              metrics.horizontalAdvance(QLatin1Char('W')));
}

TEST_F(IdentityDialogTest, TextEditFollowsTheDialogOnePixelShort) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(textEdit()->size(), QSize(839, 467));
    dialog.resize(900, 500);
    // Lets any resize work still queued finish before the size is read: 900 by 500 must give 899
    // by 499.
    QCoreApplication::processEvents();
    EXPECT_EQ(textEdit()->size(), QSize(899, 499));
    // Equal limits mean the edit's size is fixed, so each dialog resize has to set it anew.
    EXPECT_EQ(textEdit()->minimumSize(), textEdit()->maximumSize());
    dialog.hide();
}

TEST_F(IdentityDialogTest, ShowingAgainShowsTheNewReport) {
    build();
    dialog.ShowReport();
    words[0] = 0xffff;
    build();
    dialog.ShowReport();
    EXPECT_TRUE(textEdit()->toPlainText().contains(
        QStringLiteral("Word  00: (M)  ffffh             General configuration\n")));
    // A single heading shows that the second report replaced the first instead of being appended
    // to it.
    EXPECT_EQ(textEdit()->toPlainText().count(QStringLiteral("<IDENTIFY DEVICE DATA>")), 1);
}

} // namespace
