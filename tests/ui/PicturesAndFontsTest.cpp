// The compiled-in pictures under their resource names and sizes, and the
// Windows font families resolving to metric-compatible installed fonts so
// that the fixed-size labels hold their texts.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "ui/QCDrives.h"
#include "ui_QCDrives.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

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
    const char* installed;
};

const FamilyCase kFamilies[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Shell Dlg 2", "Liberation Sans"},
};

TEST_F(PicturesAndFontsTest, WindowsFamiliesResolveToMetricCompatibleFonts) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.windowsFamily);
        EXPECT_EQ(QFontInfo(QFont(c.windowsFamily, 10)).family(), c.installed);
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Liberation Sans");
    EXPECT_EQ(QApplication::font().pointSize(), 8);
}

// Every fixed-size label of the main window and the Drives page holds the
// longest text it shows, in the font it shows it in.
TEST_F(PicturesAndFontsTest, FixedSizeLabelsHoldTheirTexts) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    auto* page = dialog->findChild<QCDrives*>();
    page->ResetPage(); // the caption font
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
        SCOPED_TRACE(fit.label->objectName().toStdString());
        EXPECT_LE(QFontMetrics(fit.label->font()).horizontalAdvance(fit.text), fit.label->width());
    }
}

} // namespace
