// The compiled-in pictures under their resource names and sizes, and the
// Windows font families resolving to metric-compatible fonts (the dialog
// font to Wine's Tahoma); LabelFitTest checks the labels at those fonts.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

using namespace uitest;

namespace {

using PicturesAndFontsTest = DialogTest;

struct Picture {
    const char* path;
    QSize size;
};

const Picture kPictures[] = {
    {":/images/KytBg.bmp", QSize(800, 575)},        {":/images/orange_drives.bmp", QSize(77, 94)},
    {":/images/orange_tools.bmp", QSize(77, 94)},   {":/images/orange_security.bmp", QSize(77, 94)},
    {":/images/orange_details.bmp", QSize(77, 94)}, {":/images/white_drives.bmp", QSize(77, 94)},
    {":/images/white_tools.bmp", QSize(77, 94)},    {":/images/white_security.bmp", QSize(77, 94)},
    {":/images/white_details.bmp", QSize(77, 94)},  {":/images/button.bmp", QSize(35, 35)},
};

TEST_F(PicturesAndFontsTest, PicturesAre24BitBitmapsOfTheirSizes) {
    OpenDialog(); // registers the pictures
    ASSERT_FALSE(HasFatalFailure());
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.path);
        QFile file(picture.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(30);
        ASSERT_EQ(header.size(), 30);
        EXPECT_EQ(header.left(2), "BM");
        EXPECT_EQ(static_cast<uint8_t>(header[28]) | (static_cast<uint8_t>(header[29]) << 8), 24);
        const QImage image(picture.path);
        EXPECT_EQ(image.size(), picture.size);
    }
}

TEST_F(PicturesAndFontsTest, ActiveAndInactiveTabPicturesDiffer) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* name : {"drives", "tools", "security", "details"}) {
        SCOPED_TRACE(name);
        const QImage orange(QString(":/images/orange_%1.bmp").arg(name));
        const QImage white(QString(":/images/white_%1.bmp").arg(name));
        EXPECT_NE(orange, white);
        // The active picture is warm: more red than blue overall.
        qint64 red = 0, blue = 0;
        for (int y = 0; y < orange.height(); ++y)
            for (int x = 0; x < orange.width(); ++x) {
                red += qRed(orange.pixel(x, y)) - qRed(white.pixel(x, y));
                blue += qBlue(orange.pixel(x, y)) - qBlue(white.pixel(x, y));
            }
        EXPECT_GT(red, blue);
    }
}

struct FamilyCase {
    const char* windowsFamily;
    const char* installed; // null: the dialog font's family
};

const FamilyCase kFamilies[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Shell Dlg 2", nullptr},
    {"MS Shell Dlg", nullptr},
    {"MS Shell Dlg2", nullptr}, // as the Details page spells it
    {"Tahoma", nullptr},
};

TEST_F(PicturesAndFontsTest, WindowsFamiliesResolveToMetricCompatibleFonts) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.windowsFamily);
        const QString expected =
            c.installed ? QString::fromLatin1(c.installed) : windowsfonts::DialogFamily();
        EXPECT_EQ(QFontInfo(QFont(c.windowsFamily, 10)).family(), expected);
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), windowsfonts::DialogFamily());
    EXPECT_EQ(QApplication::font().pointSize(), 8);
}

// The dialog font is Wine's Tahoma from fonts-wine, regular and bold, as
// scripts/setup installs it. Without its files the program falls back to
// Liberation Sans, whose wider widths clip labels: under CI that is a fault
// of the machine's set-up, not a reason to skip.
TEST_F(PicturesAndFontsTest, DialogFontIsWinesTahomaInBothWeights) {
    if (!QFile::exists(windowsfonts::TahomaFile()) ||
        !QFile::exists(windowsfonts::TahomaBoldFile())) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "Wine's Tahoma is missing: " << windowsfonts::TahomaFile().toStdString()
                   << " (fonts-wine; scripts/setup installs it)";
        GTEST_SKIP() << "fonts-wine is not installed";
    }
    ASSERT_TRUE(windowsfonts::TahomaLoaded());
    EXPECT_EQ(windowsfonts::DialogFamily(), "Tahoma");
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontInfo regularInfo(QApplication::font());
    const QFontInfo boldInfo(bold);
    EXPECT_EQ(regularInfo.family(), "Tahoma");
    EXPECT_FALSE(regularInfo.bold());
    EXPECT_EQ(boldInfo.family(), "Tahoma");
    EXPECT_TRUE(boldInfo.bold());
    // Tahoma's own bold face is wider than the regular one, not a copy of it.
    EXPECT_GT(QFontMetrics(bold).horizontalAdvance("Details"),
              QFontMetrics(QApplication::font()).horizontalAdvance("Details"));
    // Windows' Tahoma at 8 points: narrower than Arial's widths, which clip
    // the Details page's two descriptions.
    const QFont arial("Arial", 8);
    for (const char* text : {"Display IDENTIFY DEVICE DATA", "Display SMART READ DATA"}) {
        SCOPED_TRACE(text);
        EXPECT_LT(QFontMetrics(QApplication::font()).horizontalAdvance(text),
                  QFontMetrics(arial).horizontalAdvance(text));
    }
}

// The ink of a text drawn black on white in a font: its dark pixels (grey
// below the middle).
int DarkPixels(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 2 + metrics.ascent(), text);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// The bold captions and page headers draw visibly heavier than the same text
// in the dialog's regular face. Measured at Tahoma 8 points: Wine's Tahoma
// Bold outlines, antialiased, gave the seven texts 0.98 to 1.04 times the
// dark pixels of the regular face (bold in name only); the face's bitmaps,
// drawn without antialiasing, give 1.52 to 1.76 times. 1.3 lies between.
TEST_F(PicturesAndFontsTest, BoldCaptionsAndHeadersDrawHeavierThanRegularText) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(1, "KYT VESTRALIN3 480GB", "HE2.10")});
    dialog->OnDriveSelected(0);
    std::vector<QLabel*> labels = {dialog->ui->ldrives, dialog->ui->ltools, dialog->ui->lsecurity,
                                   dialog->ui->ldetails};
    // Each page's header names the selected drive once the page is placed.
    for (void (QCToolboxDlg::*place)() :
         {&QCToolboxDlg::HlpCreateToolsPage, &QCToolboxDlg::HlpCreateSecurityPage,
          &QCToolboxDlg::HlpCreateDetailsPage})
        (dialog.get()->*place)();
    for (const char* name : {"QCTools", "QCSecurity", "QCDetails"}) {
        auto* page = dialog->findChild<QDialog*>(name);
        ASSERT_NE(page, nullptr) << name;
        labels.push_back(page->findChild<QLabel*>("label"));
    }
    const QFont regular = QApplication::font();
    for (QLabel* label : labels) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(QFontInfo(label->font()).family(), QFontInfo(regular).family());
        EXPECT_EQ(label->font().pointSize(), regular.pointSize());
        const int bold = DarkPixels(label->font(), label->text());
        const int plain = DarkPixels(regular, label->text());
        ASSERT_GT(plain, 0);
        EXPECT_GE(bold, plain * 13 / 10) << bold << " dark pixels bold, " << plain << " regular";
    }
}

} // namespace
