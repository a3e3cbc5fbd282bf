// The main dialog's construction, init and status line.
#include "ui/QCToolboxDlg.h"

#include "engine/QCDevice.h"
#include "ui/GuiMessageBox.h"
#include "ui/PageKeyFilter.h"
#include "ui/QCDetails.h"
#include "ui/QCDrives.h"
#include "ui/QCSecurity.h"
#include "ui/QCTools.h"
#include "ui/ScreenshotTour.h"
#include "ui/StatusHandOver.h"
#include "ui/ToolboxState.h"
#include "ui/WindowsFonts.h"
#include "ui_QCToolboxDlg.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include <vector>

// The pictures live in a static library: their resource must be registered
// by hand (outside any namespace, as the macro requires).
static void RegisterPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)registered;
}

namespace toolbox {

int selectedDrive = -1;
std::vector<DriveRecord> uiDriveTable;
QCDevice* theDevice = nullptr;
QCDrives* drivesPage = nullptr;
QCTools* toolsPage = nullptr;
QCSecurity* securityPage = nullptr;
QCDetails* detailsPage = nullptr;

} // namespace toolbox

using namespace toolbox;

namespace {

const char kVersionText[] = "KYT Technology Ruvadur 3.02.07";
const char kBackgroundPicture[] = ":/images/KytBg.bmp";
const char kStartupLogName[] = "KYT Technology.log";

// Every engine ever created stays reachable: the engine is never destroyed.
std::vector<QCDevice*>& engines() {
    static std::vector<QCDevice*>* list = new std::vector<QCDevice*>;
    return *list;
}

QFont TimesBold(int pointSize) {
    QFont font(QStringLiteral("Times New Roman"), pointSize);
    font.setBold(true);
    return font;
}

} // namespace

QCToolboxDlg::QCToolboxDlg(QWidget* parent)
    : QDialog(parent), driveCount(0), alignmentOption(-1), progressDialog(nullptr),
      testFirmwareLabel(nullptr), ui(new Ui::QCToolboxDlg) {
    RegisterPictures();
    // Before the engine exists: its first statuses are queued to this dialog.
    statushandover::RegisterDialog(this);

    ui->setupUi(this); // connects the tab slots by name while no page is a child
    setFixedSize(800, 575);

    ui->lkyt->setText(QString::fromLatin1(kVersionText));
    ui->lkyt->setFont(TimesBold(11));
    ui->lkyt->move(456, 530);

    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    ui->label->move(90, 523);
    ui->ldrives->move(328, 156);
    ui->ltools->move(418, 156);
    ui->lsecurity->move(504, 156);
    ui->ldetails->move(600, 156);
    // Only the weight: family and size are the dialog's.
    for (QLabel* caption : {ui->ldrives, ui->ltools, ui->lsecurity, ui->ldetails})
        caption->setFont(windowsfonts::BoldDialogFont());

    testFirmwareLabel = new QLabel(this);
    testFirmwareLabel->setText(QStringLiteral("Test Firmware"));
    testFirmwareLabel->move(30, 30);
    testFirmwareLabel->setFont(TimesBold(13));
    testFirmwareLabel->adjustSize();
    testFirmwareLabel->hide();

    alignmentOption = -1;
    selectedDrive = -1;
    uiDriveTable.clear();
    driveCount = 0;

    init();

    connect(this, SIGNAL(sendData()), this, SLOT(OnShowSmartData()));
    connect(theDevice, SIGNAL(infoMessage(QString, QString)), this,
            SLOT(OnShowInfoMsg(QString, QString)));
    connect(theDevice, SIGNAL(infoProgress(int)), this, SLOT(OnShowProgressDialog(int)));

    // Questions the engine's worker asks through MessageBoxA show here.
    guimessagebox::Install(this);

    screenshottour::StartIfAsked(this);
}

QCToolboxDlg::~QCToolboxDlg() {
    // Nothing of the engine's may reach this dialog from now on.
    guimessagebox::Uninstall(this);
    statushandover::UnregisterDialog(this);
    delete ui;
    // The pages are children by now and go with the dialog.
    drivesPage = nullptr;
    toolsPage = nullptr;
    securityPage = nullptr;
    detailsPage = nullptr;
}

QCDevice* QCToolboxDlg::Engine() {
    return theDevice;
}

void QCToolboxDlg::init() {
    QPalette background = palette();
    background.setBrush(QPalette::All, QPalette::Window,
                        QBrush(QPixmap(QString::fromLatin1(kBackgroundPicture))));
    setPalette(background);

    QPalette whiteText;
    whiteText.setBrush(QPalette::All, QPalette::WindowText, QBrush(QColor(255, 255, 255, 255)));
    ui->lkyt->setPalette(whiteText);
    ui->lkyt->setFont(TimesBold(13));
    for (QLabel* caption : {ui->ldetails, ui->ldrives, ui->ltools, ui->lsecurity})
        caption->setPalette(whiteText);

    drivesPage = new QCDrives(nullptr);
    toolsPage = new QCTools(nullptr);
    securityPage = new QCSecurity(nullptr);
    detailsPage = new QCDetails(nullptr);
    // Escape on a page would reject (hide) it; the main window ignores Escape.
    auto* keyFilter = new PageKeyFilter(this);
    for (QDialog* page :
         std::initializer_list<QDialog*>{drivesPage, toolsPage, securityPage, detailsPage})
        page->installEventFilter(keyFilter);

    theDevice = new QCDevice(this, &QCToolboxDlg::OnEngineStatus, &QCToolboxDlg::OnEngineDriveInfo);
    engines().push_back(theDevice);

    HlpCreateDrivesPage();
    HlpCreateToolsPage();
    HlpCreateSecurityPage();
    HlpCreateDetailsPage();

    theDevice->OpenLog(QString::fromLatin1(kStartupLogName));
    theDevice->Start();
    on_btn_Drive_clicked();
    SetDriveTabsEnabled(false);
}

void QCToolboxDlg::SetStatusText(QString text) {
    ui->label->setText(text);
}

void QCToolboxDlg::ClearStatusText() {
    ui->label->setText(QString());
}

void QCToolboxDlg::SetAlignmentOption(int option) {
    alignmentOption = option;
}

// btn_Details, btn_Security and btn_Tools, in that order.
void QCToolboxDlg::SetDriveTabsEnabled(bool enabled) {
    ui->btn_Details->setEnabled(enabled);
    ui->btn_Security->setEnabled(enabled);
    ui->btn_Tools->setEnabled(enabled);
}

void QCToolboxDlg::OnEngineDriveInfo(void* owner, int driveIndex) {
    static_cast<QCToolboxDlg*>(owner)->UpdateDriveInfo(driveIndex);
}
