// The two SMART report dialogs as windows: their shared form, titles, the
// text edit's size rule, the report shown as plain text, the drive texts read
// through the main dialog, and sectors of arbitrary bytes.
#include "SmartReportFixture.h"
#include "UiHarness.h"

#include "engine/QCDevice.h"
#include "ui/QCSmartReadData.h"
#include "ui/QCSmartReadDataHX.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace smarttest;

namespace {

// One report dialog, seen the same way whichever class it is.
struct ReportDialog {
    // Owns the dialog. The functions below hold its raw address, so they may be called only while
    // this pointer keeps it alive. Moving a ReportDialog does not break them, because the dialog
    // itself stays where it is on the heap.
    std::unique_ptr<QDialog> dialog;
    std::function<void(const uint8_t*, const SmartReportDrive&)> build;
    std::function<void(const uint8_t*)> buildFromOwner;
    std::function<void(QCToolboxDlg*)> setOwner;
    std::function<void()> show;
    std::function<QString()> report;
};

// Ties one dialog class to the common struct. It relies on both classes having members of the same
// names, so a rename in one of them fails to compile here. The functions capture the local
// pointer, not d, and so stay valid when d is returned.
template <class Dialog> ReportDialog Make() {
    auto* dialog = new Dialog(nullptr);
    ReportDialog d;
    d.dialog.reset(dialog);
    d.build = [dialog](const uint8_t* data, const SmartReportDrive& drive) {
        dialog->BuildSmartReport(data, drive);
    };
    d.buildFromOwner = [dialog](const uint8_t* data) { dialog->BuildSmartReport(data); };
    d.setOwner = [dialog](QCToolboxDlg* owner) { dialog->owner = owner; };
    d.show = [dialog] { dialog->ShowReport(); };
    d.report = [dialog] { return dialog->report; };
    return d;
}

struct Kind {
    // Serves twice: as the object name the form must carry and as the context its title is
    // translated in.
    const char* dialogName;
    // The two forms name their text edit differently, so a lookup has to take the name from the
    // row in use.
    const char* editName;
    ReportDialog (*make)();
};

const Kind kKinds[] = {
    {"QCSmartReadData", "textEdit", &Make<QCSmartReadData>},
    {"QCSmartReadDataHX", "textEdit1", &Make<QCSmartReadDataHX>},
};

// Gives null when the dialog has no QTextEdit of that name, which is why callers assert on the
// result before they use it.
QTextEdit* EditOf(const QDialog& dialog, const char* name) {
    return dialog.findChild<QTextEdit*>(QString::fromLatin1(name));
}

// Looks at the form before it is shown. The text edit still has its own geometry here, 845 by 473,
// larger than the dialog; the size rule takes hold only once the dialog is shown.
TEST(SmartReportDialog, FormIsTheSharedTextEditLayout) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        EXPECT_EQ(d.dialog->objectName(), kind.dialogName);
        EXPECT_EQ(d.dialog->windowTitle(), "SMART DATA");
        EXPECT_EQ(d.dialog->size(), QSize(840, 468));
        EXPECT_TRUE(d.report().isEmpty());
        QTextEdit* edit = EditOf(*d.dialog, kind.editName);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->parentWidget(), d.dialog.get());
        EXPECT_EQ(edit->geometry(), QRect(0, 0, 845, 473));
        EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(edit->isUndoRedoEnabled());
        EXPECT_EQ(edit->lineWrapMode(), QTextEdit::NoWrap);
        EXPECT_TRUE(edit->isReadOnly());
        const QTextCharFormat format = edit->currentCharFormat();
        EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{"Courier New"});
        EXPECT_EQ(format.fontPointSize(), 10);
        EXPECT_EQ(format.fontWeight(), QFont::Bold);
    }
}

// Answers the title's translation with its context, so the test sees which
// context each dialog asks in.
class ContextTranslator : public QTranslator {
public:
    // A QTranslator with no file loaded calls itself empty. This one computes its answers, so it
    // has to say that it is not.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string means "no translation", and Qt then goes on to the next translator or the
        // source text. Other texts of the form are thus left as they are.
        if (QByteArray(source) != "SMART DATA")
            return QString();
        return QString("SMART DATA of %1").arg(QString::fromLatin1(context));
    }
};

TEST(SmartReportDialog, TitlePassesThroughTheTranslationOfItsOwnContext) {
    ContextTranslator translator;
    // Installed before the dialogs are made, because each title is read straight after
    // construction.
    QCoreApplication::installTranslator(&translator);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        EXPECT_EQ(d.dialog->windowTitle(), QString("SMART DATA of %1").arg(kind.dialogName));
    }
    // The next test expects the plain title again.
    QCoreApplication::removeTranslator(&translator);
}

// Once shown, the edit is one pixel smaller than the dialog in both directions: 840 by 468 gives
// 839 by 467, and 600 by 400 gives 599 by 399.
TEST(SmartReportDialog, OpensOffscreenAndKeepsItsTextEditOnePixelShort) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        QTextEdit* edit = EditOf(*d.dialog, kind.editName);
        ASSERT_NE(edit, nullptr);
        d.dialog->show();
        ASSERT_TRUE(d.dialog->isVisible());
        EXPECT_EQ(d.dialog->windowTitle(), "SMART DATA");
        EXPECT_EQ(edit->size(), QSize(839, 467));
        d.dialog->resize(600, 400);
        // Read with no turn of the event loop in between, so the edit has to follow within the
        // resize call itself.
        EXPECT_EQ(edit->size(), QSize(599, 399));
        // Equal limits tell a fixed size from a plain resize, which would leave the minimum and
        // maximum apart.
        EXPECT_EQ(edit->minimumSize(), edit->maximumSize()) << "a fixed size";
        d.dialog->close();
    }
}

TEST(SmartReportDialog, OpensModallyAndClosesWhenDone) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        bool wasModal = false;
        // exec() blocks until the dialog is closed, so the closing has to be queued first. The
        // timer fires once exec() runs its event loop.
        QTimer::singleShot(0, d.dialog.get(), [&] {
            // Noted inside the callback, since the dialog is the active modal widget only while
            // exec() is running.
            wasModal = QApplication::activeModalWidget() == d.dialog.get();
            d.dialog->accept();
        });
        EXPECT_EQ(d.dialog->exec(), QDialog::Accepted);
        EXPECT_TRUE(wasModal);
    }
}

// Compares the text edit with the report string, after first making sure that the string holds the
// drive's texts unchanged. A failure thus tells whether building or showing went wrong.
TEST(SmartReportDialog, ReportShowsAsPlainTextInTheReportFont) {
    // Markup and format characters in a drive's texts stay text.
    const SmartReportDrive drive = {"<b>KYT</b> & <i>S100</i>", "%s%n%1", "<br>5-a1"};
    // 09h has a name in both tables, while D1h has one only in the HX table, so the shown text
    // includes a named line in both dialogs and an unnamed one in the first.
    const std::vector<uint8_t> sector = MakeSector(
        3, {{0x09, 100, {0x34, 0x12, 0, 0, 0, 0, 0}}, {0xD1, 1, {0x05, 0x01, 0, 0, 0, 0, 0}}});
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        d.build(sector.data(), drive);
        ASSERT_TRUE(d.report().contains("\tModelNumber\t: <b>KYT</b> & <i>S100</i>\r\n"));
        ASSERT_TRUE(d.report().contains("\tSerial Number\t: %s%n%1\r\n"));
        d.show();
        QTextEdit* edit = EditOf(*d.dialog, kind.editName);
        ASSERT_NE(edit, nullptr);
        // The document keeps each "\r\n" as one paragraph break.
        QString expected = d.report();
        expected.replace("\r\n", "\n");
        EXPECT_EQ(edit->toPlainText(), expected);
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        // At the end of the document the cursor gives the format of the last character, so this
        // checks the font of the inserted text and not just the edit's setting.
        EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
        EXPECT_TRUE(cursor.charFormat().fontFamilies().toStringList().contains("Courier New"));
        EXPECT_EQ(cursor.charFormat().fontPointSize(), 10);
    }
}

// Without an owner each drive text is a single blank. Together with the blank after the colon that
// makes the two blanks expected below.
TEST(SmartReportDialog, NoOwnerGivesTheNoSelectionTexts) {
    const std::vector<uint8_t> sector = MakeSector(0, {});
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        d.buildFromOwner(sector.data());
        EXPECT_TRUE(d.report().startsWith("SMART READ DATA \r\n\r\n\tModelNumber\t:  \r\n\tSerial "
                                          "Number\t:  \r\n\tWWN\t\t:  \r\n"));
    }
}

// Sectors of any bytes, exactly 512 of them, each give a report: the header
// and at most 30 lines, never a read outside the sector.
TEST(SmartReportDialog, AnyBytesGiveAReport) {
    // The fixed seed gives the same sectors on each run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> sector(kSectorBytes);
        for (uint8_t& byte : sector)
            byte = static_cast<uint8_t>(random());
        // Round 0 has a known answer: thirty slots with id FFh, which neither table names, so
        // thirty lines after the eight of the header.
        if (round == 0)
            std::fill(sector.begin(), sector.end(), 0xFF);
        for (const Kind& kind : kKinds) {
            ReportDialog d = kind.make();
            d.build(sector.data(), {"m", "s", "w"});
            const std::vector<QString> lines = Lines(d.report());
            // The header is eight lines, two of them blank. The drive texts are single letters
            // without a line break, so they cannot add to the count.
            ASSERT_GE(lines.size(), 8u);
            ASSERT_LE(lines.size(), 8u + kEntries);
            if (round == 0) {
                EXPECT_EQ(lines.size(), 8u + kEntries);
                // The same FFh bytes read differently: the first dialog prints the current value
                // and seven raw bytes, the HX dialog the 16-bit number 65535.
                EXPECT_EQ(
                    lines.back().toStdString(),
                    kind.editName == std::string("textEdit")
                        ? "\t255: Unrecognized Attribute                 Value: 255 Raw Data: "
                          "ff ff ff ff ff ff ff\r\n"
                        : "\t255: Unrecognized Attribute                  65535\r\n");
            }
        }
        // Uses the class directly, because ReportDialog has no member for the filter.
        QCSmartReadData hiding(nullptr);
        hiding.hideUnlisted = true;
        hiding.BuildSmartReport(sector.data(), {"m", "s", "w"});
        ASSERT_LE(Lines(hiding.report).size(), 8u + kEntries);
        if (round == 0) {
            EXPECT_EQ(Lines(hiding.report).size(), 8u) << "FFh is no listed attribute";
        }
    }
}

// The drive texts come from the main dialog's questions about the selected
// drive.
class SmartReportOwnerTest : public uitest::DialogTest {};

TEST_F(SmartReportOwnerTest, HeaderNamesTheSelectedDriveOfTheOwner) {
    OpenDialog();
    // A failed ASSERT inside OpenDialog returns only from OpenDialog, so this test must stop
    // itself before it uses the dialog.
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = uitest::MakeDrive(3, "KYT S300 360GB", "S3000100");
    // The wanted drive is second in the list and has number 3. A header that took the first drive,
    // or mixed up list position and number, would show another serial than SN000003.
    ListDrives({uitest::MakeDrive(0, "KYT S100", "S1000100"), record});
    dialog->OnDriveSelected(1);
    ASSERT_EQ(dialog->GetSelectedDrive(), 1);
    // The low byte comes first: 02 01 in the sector is 258, while the swapped order would give
    // 513.
    const std::vector<uint8_t> sector = MakeSector(0x0102, {});
    const QString expected = QString("SMART READ DATA \r\n\r\n\tModelNumber\t: KYT S300 360GB\r\n"
                                     "\tSerial Number\t: SN000003\r\n\tWWN\t\t: %1\r\n\r\n"
                                     "\tRevision: 258\r\n\tAttributes List\r\n")
                                 .arg(record.wwnText);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.dialogName);
        ReportDialog d = kind.make();
        d.setOwner(dialog.get());
        d.buildFromOwner(sector.data());
        EXPECT_EQ(d.report(), expected);
    }
}

} // namespace
