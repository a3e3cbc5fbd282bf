// The tab buttons and the placement of the four pages in the main window.
#include "engine/QCDevice.h"
#include "ui/QCDetails.h"
#include "ui/QCDrives.h"
#include "ui/QCSecurity.h"
#include "ui/QCToolboxDlg.h"
#include "ui/QCTools.h"
#include "ui/ToolboxState.h"
#include "ui_QCToolboxDlg.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

using namespace toolbox;

namespace {

enum Tab { TabDrives, TabTools, TabSecurity, TabDetails };

// The tab buttons in the order their icons are set, with their pictures.
struct TabPictures {
    QPushButton* Ui::QCToolboxDlg::*button;
    const char* active;
    const char* inactive;
};

constexpr TabPictures kTabPictures[] = {
    {&Ui::QCToolboxDlg::btn_Drive, ":/images/orange_drives.bmp", ":/images/white_drives.bmp"},
    {&Ui::QCToolboxDlg::btn_Tools, ":/images/orange_tools.bmp", ":/images/white_tools.bmp"},
    {&Ui::QCToolboxDlg::btn_Security, ":/images/orange_security.bmp",
     ":/images/white_security.bmp"},
    {&Ui::QCToolboxDlg::btn_Details, ":/images/orange_details.bmp", ":/images/white_details.bmp"},
};

const QSize kTabIconSize(56, 68);

// How much of a picture shows on a disabled tab: the picture fades into the
// ground its corner carries, so that the tile stays dark and quiet (the
// style's own grey would turn it into a light plate).
constexpr int kDisabledPercent = 35;

QPixmap Faded(const QPixmap& picture) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return picture;
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto fade = [](int from, int to) { return to + (from - to) * kDisabledPercent / 100; };
            line[x] = qRgb(fade(qRed(line[x]), qRed(ground)), fade(qGreen(line[x]), qGreen(ground)),
                           fade(qBlue(line[x]), qBlue(ground)));
        }
    }
    return QPixmap::fromImage(image);
}

QIcon TabIcon(const char* resource) {
    const QPixmap picture(QString::fromLatin1(resource));
    QIcon icon(picture);
    icon.addPixmap(Faded(picture), QIcon::Disabled);
    return icon;
}

// The page becomes a child widget of the dialog: its window type goes, its
// other window flags stay.
void AdoptPage(QDialog* page, QWidget* dialog) {
    if (page->parentWidget() != dialog)
        page->setParent(dialog, page->windowFlags() & ~Qt::WindowType_Mask);
}

void HidePages(std::initializer_list<QDialog*> pages) {
    for (QDialog* page : pages)
        page->hide();
}

} // namespace

void QCToolboxDlg::SetTabIcons(int activeTab) {
    for (int tab = TabDrives; tab <= TabDetails; ++tab) {
        const TabPictures& pictures = kTabPictures[tab];
        QPushButton* button = ui->*pictures.button;
        button->setIconSize(kTabIconSize);
        const char* picture = tab == activeTab ? pictures.active : pictures.inactive;
        button->setIcon(TabIcon(picture));
    }
}

void QCToolboxDlg::on_btn_Drive_clicked() {
    SetTabIcons(TabDrives);
    HlpCreateDrivesPage();
    theDevice->RequestRescan();
    SetDriveTabsEnabled(false);
}

void QCToolboxDlg::on_btn_Tools_clicked() {
    SetTabIcons(TabTools);
    HlpCreateToolsPage();
    WarnIfNoInternet();
}

void QCToolboxDlg::on_btn_Security_clicked() {
    SetTabIcons(TabSecurity);
    HlpCreateSecurityPage();
}

void QCToolboxDlg::on_btn_Details_clicked() {
    SetTabIcons(TabDetails);
    HlpCreateDetailsPage();
}

void QCToolboxDlg::HlpCreateDrivesPage() {
    ClearStatusText();
    HidePages({toolsPage, securityPage, detailsPage});
    AdoptPage(drivesPage, this);
    drivesPage->owner = this;
    selectedDrive = -1;
    drivesPage->move(235, 245);
    drivesPage->ResetPage();
    drivesPage->show();
}

void QCToolboxDlg::HlpCreateToolsPage() {
    ClearStatusText();
    HidePages({drivesPage, securityPage, detailsPage});
    AdoptPage(toolsPage, this);
    toolsPage->owner = this;
    toolsPage->move(230, 220);
    toolsPage->UpdatePage();
    toolsPage->show();
}

void QCToolboxDlg::HlpCreateSecurityPage() {
    ClearStatusText();
    HidePages({drivesPage, toolsPage, detailsPage});
    AdoptPage(securityPage, this);
    securityPage->owner = this;
    securityPage->move(230, 220);
    securityPage->UpdatePage();
    securityPage->show();
}

void QCToolboxDlg::HlpCreateDetailsPage() {
    ClearStatusText();
    HidePages({drivesPage, toolsPage, securityPage});
    AdoptPage(detailsPage, this);
    detailsPage->owner = this;
    detailsPage->setGeometry(230, 220, 316, 237);
    detailsPage->UpdatePage();
    detailsPage->show();
}

void QCToolboxDlg::WarnIfNoInternet() {
    theDevice->CheckInternet();
    if (!theDevice->internetAvailable)
        SetStatusText(QStringLiteral("WARNING: Internet connection is not available!"));
}
