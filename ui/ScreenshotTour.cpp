/*
 * Runs a fixed list of steps in the GUI thread, one timer tick at a time, and quits the program
 * after the last. A step that answers false is tried again at the next tick, which is how the tour
 * waits for the scan and the SMART data. Reports are modal, so the timer that saves and closes one
 * is set before the report is asked for. The drive chosen by one step stays selected for the steps
 * after it, so their order matters.
 */
#include "ui/ScreenshotTour.h"

#include "engine/QCDevice.h"
#include "ui/QCDetails.h"
#include "ui/QCToolboxDlg.h"
#include "ui/ToolboxState.h"
#include "ui/reports/QCBiosFolderDlg.h"
#include "ui/reports/QCFolderDlg.h"
#include "ui/reports/QCSectorAlignmentDlg.h"
#include "ui_QCDetails.h"
#include "ui_QCToolboxDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace toolbox;

namespace {

// Real time: the tour is a tool for people, not a test.
constexpr int kStepMs = 400;
// At 400 ms a check this is about 40 seconds; then the tour goes on with whatever is listed.
constexpr int kScanChecks = 100; // the first scan may take a while
// About 20 seconds for a report to appear before its picture is given up.
constexpr int kReportChecks = 50;

class Tour : public QObject {
public:
    // The dialog is the parent, so the tour and its pending timers end with it.
    Tour(QCToolboxDlg* dialog, const QString& folder)
        : QObject(dialog), dialog_(dialog), folder_(folder) {}

    void Start() {
        QDir().mkpath(folder_);
        steps_ = {
            [this] { return WaitForScan(); },
            [this] { return Save(dialog_, "01-drives"); },
            [this] { return SelectDrive(PlatformSorvik); },
            [this] { return Save(dialog_, "02-drive-selected"); },
            [this] { return Page(&QCToolboxDlg::on_btn_Tools_clicked, "03-tools"); },
            [this] { return Page(&QCToolboxDlg::on_btn_Security_clicked, "04-security"); },
            [this] { return Page(&QCToolboxDlg::on_btn_Details_clicked, "05-details"); },
            [this] { return OpenIdentify(); },
            [this] { return OpenSmart("07-smart-report", sorvikSmart_); },
            [this] { return SelectDrive(PlatformHx); },
            [this] { return OpenSmart("08-smart-report-hx", hxSmart_); },
            [this] { return SaveInputDialog<QCFolderDlg>("09-firmware-folder"); },
            [this] { return SaveInputDialog<QCBiosFolderDlg>("10-bios-folder"); },
            [this] { return SaveInputDialog<QCSectorAlignmentDlg>("11-sector-alignment"); },
        };
        Next();
    }

private:
    // A step answers true when it is done, false to be tried again.
    using Step = std::function<bool()>;

    // The next tick is armed only after the step has returned, so steps never overlap, even when
    // one blocks in a modal report.
    void Next() {
        QTimer::singleShot(kStepMs, this, [this] {
            if (step_ >= steps_.size()) {
                std::fprintf(stderr, "screenshots: saved in %s\n", qPrintable(folder_));
                QApplication::quit();
                return;
            }
            if (steps_[step_]())
                ++step_;
            Next();
        });
    }

    bool WaitForScan() {
        // The status line is the only sign of a running scan: this literal must match the dialog's
        // text, or the wait ends at once.
        const QString status = dialog_->ui->label->text();
        return status != QLatin1String("Scanning for Drives") || ++checks_ > kScanChecks;
    }

    // Answers true even when saving fails, so an unwritable folder gives messages and not an
    // endless retry.
    bool Save(QWidget* widget, const char* name) {
        const QString path = QDir(folder_).filePath(QString::fromLatin1(name) + ".png");
        if (!widget->grab().save(path))
            std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(path));
        return true;
    }

    // The first drive of the platform that is not the boot drive (each
    // platform has its own SMART report), else the first.
    bool SelectDrive(int platform) {
        if (uiDriveTable.empty()) {
            std::fprintf(stderr, "screenshots: no drive listed; the reports are left out\n");
            return true;
        }
        // Row 0 stands when nothing matches, even if it is the boot drive. With a Sorvik boot
        // drive, an Hx drive and a second Sorvik drive, PlatformSorvik picks row 2.
        int row = 0;
        for (size_t i = 0; i < uiDriveTable.size(); ++i)
            if (uiDriveTable[i].platformType == platform && !uiDriveTable[i].isBootDrive) {
                row = static_cast<int>(i);
                break;
            }
        dialog_->OnDriveSelected(row);
        return true;
    }

    bool Page(void (QCToolboxDlg::*tab)(), const char* name) {
        (dialog_->*tab)();
        // Lets the page change be laid out and painted before the grab.
        QApplication::processEvents();
        return Save(dialog_, name);
    }

    // A report runs modally: a timer grabs and closes it; done is set then,
    // or when it never showed.
    void GrabWhenShown(const char* name, int tries, bool* done) {
        // The main dialog does not count as a report, even if it is the modal widget itself.
        auto* report = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!report || report == dialog_) {
            if (tries < kReportChecks)
                QTimer::singleShot(kStepMs, this, [this, name, tries, done] {
                    // done must outlive these timers, so callers pass members of the tour, not
                    // locals.
                    GrabWhenShown(name, tries + 1, done);
                });
            else
                *done = true;
            return;
        }
        Save(report, name);
        // Closing comes after saving; it also lets a blocked ShowIdentifyData return.
        report->accept();
        *done = true;
    }

    bool OpenIdentify() {
        if (dialog_->GetSelectedDrive() < 0)
            return true;
        // Must be set before the next call, which does not return until this timer has closed the
        // report.
        QTimer::singleShot(kStepMs, this,
                           [this] { GrabWhenShown("06-identify-report", 0, &identifyDone_); });
        dialog_->ShowIdentifyData(); // returns when the report is closed
        return true;
    }

    struct SmartGrab {
        bool asked = false;
        bool done = false;
    };

    // The SMART report opens when the engine has read the data.
    bool OpenSmart(const char* name, SmartGrab& grab) {
        if (dialog_->GetSelectedDrive() < 0)
            return true;
        // The step is repeated until done is set; asked keeps the repeats from starting another
        // SMART read.
        if (!grab.asked) {
            grab.asked = true;
            QTimer::singleShot(kStepMs, this,
                               [this, name, &grab] { GrabWhenShown(name, 0, &grab.done); });
            dialog_->OnReadSmartData(dialog_->GetSelectedDrive());
        }
        return grab.done;
    }

    // An input dialog as it opens, without running it.
    template <class Dialog> bool SaveInputDialog(const char* name) {
        // A local object: the dialog is destroyed on return, so nothing is left open for the next
        // step.
        Dialog input(dialog_);
        input.show();
        QApplication::processEvents();
        Save(&input, name);
        input.hide();
        return true;
    }

    QCToolboxDlg* dialog_;
    QString folder_;
    std::vector<Step> steps_;
    size_t step_ = 0;
    int checks_ = 0;
    bool identifyDone_ = false;
    // One record per report, or the second would count as already asked and done.
    SmartGrab sorvikSmart_;
    SmartGrab hxSmart_;
};

} // namespace

namespace screenshottour {

void StartIfAsked(QCToolboxDlg* dialog) {
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        return;
    auto* tour = new Tour(dialog, folder);
    // The dialog's constructor calls this, so the start is put off until events are handled.
    QTimer::singleShot(0, tour, [tour] { tour->Start(); });
}

} // namespace screenshottour
