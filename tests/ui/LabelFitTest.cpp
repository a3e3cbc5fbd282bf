// Every text of the forms is whole at the fonts the program really uses (the
// dialog font is Wine's Tahoma): each label of the main window, of the four
// pages and of the input dialogs holds its text within its fixed width, and
// the report headers fit their text edits, which have no horizontal scroll bar.
// The form headers are generated for this program from ui/forms.
#include "ui_QCDetails.h"
#include "ui_QCDrives.h"
#include "ui_QCToolboxDlg.h"

#include "SmartReportFixture.h"
#include "UiHarness.h"

#include "ui/QCDetails.h"
#include "ui/QCDrives.h"
#include "ui/QCSecurity.h"
#include "ui/QCSmartReadData.h"
#include "ui/QCSmartReadDataHX.h"
#include "ui/QCTools.h"
#include "ui/reports/QCBiosFolderDlg.h"
#include "ui/reports/QCFolderDlg.h"
#include "ui/reports/QCIdentityData.h"
#include "ui/reports/QCSectorAlignmentDlg.h"
#include "ui/reports/ReportWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace uitest;

namespace {

// The width a label gives its text: its contents less a positive indent.
int TextRoom(const QLabel* label) {
    const int indent = label->indent() > 0 ? label->indent() : 0;
    return label->contentsRect().width() - indent;
}

int TextWidth(const QLabel* label, const QString& text) {
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

// The ink of the label's text lies within its height: the label centres the
// line (ascent and descent) in its contents, and the glyphs' ink must not
// reach past either edge (a descender cut off is a text not whole).
void ExpectInkWithinHeight(const QLabel* label) {
    const QFontMetricsF metrics(label->font());
    const QRectF ink = metrics.tightBoundingRect(label->text());
    const double height = label->contentsRect().height();
    ASSERT_TRUE(label->alignment() & Qt::AlignVCenter);
    const double baseline = (height - metrics.height()) / 2 + metrics.ascent();
    EXPECT_GE(baseline + ink.top(), 0.0) << "the top of the text is cut off";
    EXPECT_LE(baseline + ink.bottom(), height) << "the bottom of the text is cut off";
}

// Every label under root that can be seen holds the text it shows now (the
// rows a page always hides, and its zero-sized labels, are never seen).
// Returns how many were checked, so that a sweep that finds none fails.
int ExpectLabelsHoldTheirTexts(const QWidget* root) {
    int checked = 0;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->width() == 0 || label->text().isEmpty() ||
            label->wordWrap())
            continue;
        SCOPED_TRACE(QString("%1 \"%2\"").arg(label->objectName(), label->text()).toStdString());
        EXPECT_LE(TextWidth(label, label->text()), TextRoom(label));
        ExpectInkWithinHeight(label);
        ++checked;
    }
    return checked;
}

class LabelFitTest : public DialogTest {
protected:
    // A drive with the longest name the table can give selected, so that the
    // page headers carry it.
    void OpenWithLongestDriveName() {
        OpenDialog();
        ASSERT_FALSE(HasFatalFailure());
        ListDrives({MakeDrive(QCDevice::kDriveTableSize - 1, "KYT VESTRALIN3 480GB", "HE2.10")});
        dialog->OnDriveSelected(0);
    }
};

// The clipped texts seen before the dialog font was Tahoma: both fit now.
TEST_F(LabelFitTest, DetailsDescriptionsThatClippedInArialNowFit) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dialog->findChild<QCDetails*>();
    ASSERT_NE(page, nullptr);
    for (QLabel* label : {page->ui->label_2, page->ui->label_4}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(QFontInfo(label->font()).family(), windowsfonts::DialogFamily());
        EXPECT_LE(TextWidth(label, label->text()), TextRoom(label));
    }
    EXPECT_EQ(page->ui->label_2->text(), "Display IDENTIFY DEVICE DATA");
    EXPECT_EQ(page->ui->label_4->text(), "Display SMART READ DATA");
}

TEST_F(LabelFitTest, EveryPageHoldsItsTextsWithADriveSelected) {
    OpenWithLongestDriveName();
    ASSERT_FALSE(HasFatalFailure());
    struct Page {
        const char* name;
        void (QCToolboxDlg::*show)();
    };
    // The page headers name the selected drive; the Drives page is placed
    // with no selection, so it comes last.
    const Page pages[] = {
        {"QCTools", &QCToolboxDlg::HlpCreateToolsPage},
        {"QCSecurity", &QCToolboxDlg::HlpCreateSecurityPage},
        {"QCDetails", &QCToolboxDlg::HlpCreateDetailsPage},
        {"QCDrives", &QCToolboxDlg::HlpCreateDrivesPage},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        (dialog.get()->*p.show)();
        auto* page = dialog->findChild<QDialog*>(p.name);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        const int checked = ExpectLabelsHoldTheirTexts(page);
        if (page->objectName() != "QCDrives") { // its fields show only with a selection
            EXPECT_GE(checked, 3);
            EXPECT_TRUE(page->findChild<QLabel*>("label")->text().endsWith("Drive63"));
        }
    }
    // The Drives page again, showing the selected drive's details (the Drives
    // tab itself would clear the selection).
    dialog->OnDriveSelected(0);
    auto* drives = dialog->findChild<QCDrives*>();
    ASSERT_TRUE(drives->isVisible());
    EXPECT_EQ(drives->ui->lmodeldata->text(), "KYT VESTRALIN3 480GB");
    // Five rows of a title and a value (the BIOS row hides for a drive without one).
    EXPECT_EQ(ExpectLabelsHoldTheirTexts(drives), 10);
}

// The main window's own labels, with the longest texts the status line and
// the Drives page's fields show.
TEST_F(LabelFitTest, MainWindowAndDriveFieldsHoldTheirLongestTexts) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dialog->findChild<QCDrives*>();
    page->ResetPage(); // the caption font
    EXPECT_GE(ExpectLabelsHoldTheirTexts(dialog.get()), 5);
    struct Fit {
        QLabel* label;
        QString text;
    };
    const Fit fits[] = {
        {dialog->ui->lkyt, dialog->ui->lkyt->text()},
        {dialog->ui->ldrives, "Drives"},
        {dialog->ui->ltools, "Tools"},
        {dialog->ui->lsecurity, "Security"},
        {dialog->ui->ldetails, "Details"},
        {dialog->ui->label, "WARNING: Internet connection is not available!"},
        {dialog->ui->label,
         "Building new mapping table which may take up to 2 minutes, please wait "},
        {dialog->ui->label, "Downloading....  -2147483648 Sectors"},
        {dialog->testFirmwareLabel, "Test Firmware"},
        {page->ui->lmodel, "Model Number:"},
        {page->ui->lcty, "Capacity:"},
        {page->ui->lserial, "Serial Number:"},
        {page->ui->lfirm, "Firmware:"},
        {page->ui->lwwn, "WWN:"},
        {page->ui->lBIOSRev, "BIOS Revision:"},
        {page->ui->lwwndata, "5-a1-b2-c3 123456789"},
        {page->ui->lmodeldata, "KYT S100 SERIES 240G"},
    };
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.text.toStdString());
        EXPECT_LE(TextWidth(fit.label, fit.text), TextRoom(fit.label));
    }
}

template <class Dialog> int SweepInputDialog() {
    Dialog dialog(nullptr);
    dialog.show();
    return ExpectLabelsHoldTheirTexts(&dialog);
}

TEST_F(LabelFitTest, InputDialogsHoldTheirTexts) {
    EXPECT_EQ(SweepInputDialog<QCSectorAlignmentDlg>(), 2) << "the warning and the prompt";
    EXPECT_EQ(SweepInputDialog<QCFolderDlg>(), 1);
    EXPECT_EQ(SweepInputDialog<QCBiosFolderDlg>(), 1);
}

// The widest line among the first `lines` blocks of a shown report, against
// the width the text edit shows.
void ExpectHeaderFits(QTextEdit* edit, int lines) {
    QTextDocument* document = edit->document();
    document->documentLayout()->documentSize(); // lays the text out
    const int room = edit->viewport()->width();
    ASSERT_GT(room, 0);
    QTextBlock block = document->begin();
    for (int i = 0; i < lines && block.isValid(); ++i, block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        ASSERT_GT(block.layout()->lineCount(), 0);
        EXPECT_LE(block.layout()->lineAt(0).naturalTextWidth(), room);
    }
}

const SmartReportDrive kLongDrive = {"KYT VESTRALIN3 480GB", "KYT48B0519000033",
                                     "5-a1-b2-c3 000B40033"};

template <class Report> void ExpectSmartHeaderFits() {
    Report report(nullptr);
    const std::vector<uint8_t> sector = smarttest::MakeSectorWithHoles();
    report.BuildSmartReport(sector.data(), kLongDrive);
    report.ShowReport();
    report.show();
    QTextEdit* edit = report.template findChild<QTextEdit*>();
    ASSERT_NE(edit, nullptr);
    ExpectHeaderFits(edit, 8); // "SMART READ DATA" to "Attributes List"
}

TEST_F(LabelFitTest, ReportHeadersFitTheirTextEdits) {
    ExpectSmartHeaderFits<QCSmartReadData>();
    ExpectSmartHeaderFits<QCSmartReadDataHX>();

    QCIdentityData identity(nullptr);
    std::vector<uint16_t> words(256, 0x4B59);
    identity.BuildIdentifyReport(words.data());
    identity.ShowReport();
    identity.show();
    auto* edit = identity.findChild<QTextEdit*>();
    ASSERT_NE(edit, nullptr);
    ExpectHeaderFits(edit, 6); // the head: title, note, legend and two blank lines
}

struct WidthCase {
    int needed;
    int available;
    int width;
};

// The form's 840 px at least; the line's width as far as the screen holds.
const WidthCase kWidthCases[] = {
    {600, 1920, 840},   {840, 1920, 840}, {1100, 1920, 1100},
    {1100, 1024, 1024}, {1100, 800, 840}, {0, 0, 840},
};

TEST(ReportWindowWidth, WidensToTheLongestLineAsFarAsTheScreenHolds) {
    for (const WidthCase& c : kWidthCases) {
        SCOPED_TRACE(std::to_string(c.needed) + " on " + std::to_string(c.available));
        EXPECT_EQ(reportwindow::ReportDialogWidth(c.needed, c.available), c.width);
    }
}

// The report windows are checked on the test's own screen (800 px wide: too
// narrow for the longest lines) and, by a second run of this test, on a wide
// one (tests/support/wide-screen.json), where every line must be whole.
bool OnTheWideScreen() {
    return qEnvironmentVariableIsSet("RUVADUR_TEST_WIDE_SCREEN");
}

// The widest line of a report (each block is one line: the reports never
// wrap), with the document's margins: as the fonts of its text measure it,
// or as the layout places it where that is wider (a tab reaches the next tab
// stop).
int WidestLineWidth(const QTextEdit* edit) {
    QTextDocument* document = edit->document();
    document->documentLayout()->documentSize(); // lays the text out
    double widest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        double measured = 0;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            measured += QFontMetricsF(it.fragment().charFormat().font())
                            .horizontalAdvance(it.fragment().text());
        if (block.layout()->lineCount() > 0)
            measured = std::max(measured, block.layout()->lineAt(0).naturalTextWidth());
        widest = std::max(widest, measured);
    }
    return static_cast<int>(std::ceil(widest + 2 * document->documentMargin()));
}

// Every line of a shown report is whole in the text edit, or, where the
// screen is too narrow for the longest, the horizontal scroll bar reaches its
// end.
void ExpectReportLinesReachable(QDialog& report) {
    report.show();
    QTextEdit* edit = report.findChild<QTextEdit*>();
    ASSERT_NE(edit, nullptr);
    QCoreApplication::processEvents();
    const int widest = WidestLineWidth(edit);
    const int shown = edit->viewport()->width();
    const int screen = report.screen()->availableGeometry().width();
    SCOPED_TRACE(report.objectName().toStdString() + ": widest line " + std::to_string(widest) +
                 " px, text area " + std::to_string(shown) + " px, screen " +
                 std::to_string(screen) + " px");
    if (OnTheWideScreen() || widest <= shown) {
        EXPECT_LE(widest, shown) << "a line is cut off at the right";
        EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        return;
    }
    EXPECT_EQ(report.width(), std::max(840, screen)) << "as wide as the screen allows";
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(edit->horizontalScrollBar()->isVisible());
    // The scroll range rounds the document's fractional width.
    EXPECT_GE(edit->horizontalScrollBar()->maximum() + shown, widest - 1);
}

template <class Report> void ExpectSmartReportLinesReachable(const std::vector<uint8_t>& sector) {
    Report report(nullptr);
    report.BuildSmartReport(sector.data(), kLongDrive);
    report.ShowReport();
    ExpectReportLinesReachable(report);
}

TEST_F(LabelFitTest, EveryReportLineIsWholeOrReachable) {
    if (OnTheWideScreen()) {
        ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1920);
    }
    // The longest values of the Sorvik report.
    const std::vector<uint8_t> sorvik =
        smarttest::MakeSector(1, {{0xBB, 100, {0xFF, 0xFF, 0, 0, 0, 0, 0}},
                                  {0x64, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                  {0xC6, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
                                  {0xB1, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}}});
    {
        SCOPED_TRACE("Sorvik SMART report");
        ExpectSmartReportLinesReachable<QCSmartReadData>(sorvik);
    }
    {
        SCOPED_TRACE("Hx SMART report");
        ExpectSmartReportLinesReachable<QCSmartReadDataHX>(smarttest::MakeSectorWithHoles());
    }
    {
        SCOPED_TRACE("IDENTIFY report");
        // Every string field full: the rows are otherwise fixed texts.
        QCIdentityData identity(nullptr);
        std::vector<uint16_t> words(256, 0x4B59);
        identity.BuildIdentifyReport(words.data());
        identity.ShowReport();
        ExpectReportLinesReachable(identity);
    }
}

} // namespace
