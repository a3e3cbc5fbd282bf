// The main window: a fixed 800 x 575 dialog with four picture tabs (Drives,
// Tools, Security, Details), a page area, a status line and the version
// label. It creates the one engine and the four pages, turns the engine's
// status codes into status-line texts, keeps its own copy of the drive table
// with the user's selection, and answers questions about the selected drive.
//
// Everything here runs in the GUI thread; the engine's worker reaches the
// dialog only through OnEngineStatus (handed over to the GUI thread) and the
// queued signals infoMessage and infoProgress.
#pragma once

#include "ui/reports/AlignmentOwner.h"

#include <QDialog>
#include <QString>

class QCDevice;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressDialog;

namespace Ui {
class QCToolboxDlg;
}

class QCToolboxDlg : public QDialog, public AlignmentOwner {
    Q_OBJECT

public:
    explicit QCToolboxDlg(QWidget* parent = nullptr);
    ~QCToolboxDlg() override;
    QCToolboxDlg(const QCToolboxDlg&) = delete;
    QCToolboxDlg& operator=(const QCToolboxDlg&) = delete;

    int driveCount;      // records in the dialog's drive table
    int alignmentOption; // chosen in the sector-alignment dialog; -1 = none
    QProgressDialog* progressDialog;
    QLabel* testFirmwareLabel; // shown while test mode is on
    Ui::QCToolboxDlg* ui;

    // The status line.
    void SetStatusText(QString text);
    void ClearStatusText();

    // The dialog's copy of the engine's drive table and the selection.
    void RefreshDriveList();
    void UpdateDriveInfo(int driveIndex);
    void OnDriveSelected(int row);
    void WarnIfNoInternet();
    void SetAlignmentOption(int option) override;

    // Questions about the selected drive (answers for no selection when none).
    int GetSelectedDrive();
    QString GetSelectedDriveName();
    QString GetSelectedModel();
    QString GetSelectedWwnText();
    QString GetSelectedCapacityText();
    QString GetSelectedSerial();
    QString GetSelectedFirmware();
    QString GetSelectedBiosVersion();
    bool SelectedDriveHasBios();
    bool IsSorvikPlatform();
    bool IsZentriaDrive();
    QString GetDieSizeText(int driveIndex);

    // The drive actions of the pages' buttons. Each makes its checks, asks
    // its questions and hands the work to the engine; none reports back.
    // Called only with a drive selected, with GetSelectedDrive() as driveIndex.
    void ShowNoDriveSelected();
    void OnUpdateZentriaFirmware(int driveIndex);
    void OnDownloadFirmware(int driveIndex);
    void OnUpdateBios(int driveIndex);
    void OnFormatDrive(int driveIndex);
    void OnSecureErase(int driveIndex);
    void OnReadSmartData(int driveIndex);
    // The IDENTIFY report of the selected drive, from the engine's own record.
    void ShowIdentifyData();

    // True while a drive operation is queued or running (an update, an erase,
    // a format, a SMART read): closing the window then asks first.
    bool DriveOperationUnderWay();

    // The engine's callbacks; owner is the dialog. OnEngineStatus may be
    // called from any thread.
    static void OnEngineStatus(void* owner, int code, int value);
    static void OnEngineDriveInfo(void* owner, int driveIndex);

    // The engine the last dialog created (null before the first one); the
    // program entry stops it when the event loop has ended.
    static QCDevice* Engine();

signals:
    void sendData();

public slots:
    void init();
    void HlpCreateDrivesPage();
    void HlpCreateToolsPage();
    void HlpCreateSecurityPage();
    void HlpCreateDetailsPage();
    void on_btn_Drive_clicked();
    void on_btn_Tools_clicked();
    void on_btn_Security_clicked();
    void on_btn_Details_clicked();
    void OnShowSmartData();
    void OnShowInfoMsg(QString title, QString msg);
    void OnShowProgressDialog(int steps);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Asks before closing while a drive operation runs: ending the program
    // in the middle of a firmware write or an erase can leave the drive
    // unusable.
    void closeEvent(QCloseEvent* event) override;

private:
    // The handling of one status code, in the GUI thread.
    void HandleEngineStatus(int code, int value);
    // Icons of the four tabs: orange for the active one, white for the others.
    void SetTabIcons(int activeTab);
    void SetDriveTabsEnabled(bool enabled);
    // Waits one progress step while the GUI thread goes on handling events;
    // false when the step was cut short (progress window or main window closed).
    bool WaitProgressStep(QProgressDialog* dialog, bool watchMainWindow);
};
