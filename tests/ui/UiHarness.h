// The main dialog under test, as the program entry builds it: the Windows
// font stand-ins, a virtual clock, the empty drive back end (the test main's),
// and a working directory of its own for the device log. The fixture waits
// for the start-up scan and stops the engine's worker at the end, as the
// program entry does. Real time appears only as a failure guard of the waits.
#pragma once

#include "engine/DriveRecord.h"
#include "engine/EngineStatus.h"
#include "engine/QCDevice.h"
#include "platform/Clock.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"
#include "ui_QCToolboxDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace uitest {

constexpr qint64 kGuardMs = 30000;

// Runs the GUI thread's events until done() holds; false when the guard ran out.
inline bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > kGuardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::yield();
    }
    return true;
}

// The status line's texts over time: the text before every call handed to
// the dialog's thread, and the text now, with repeats folded.
class StatusHistory : public QObject {
public:
    explicit StatusHistory(QCToolboxDlg* dialog) : dialog_(dialog) {
        dialog->installEventFilter(this);
    }
    std::vector<QString> Texts() const {
        std::vector<QString> texts = seen_;
        texts.push_back(dialog_->ui->label->text());
        std::vector<QString> folded;
        for (const QString& text : texts)
            if (folded.empty() || folded.back() != text)
                folded.push_back(text);
        return folded;
    }
    int HandedOver() const { return handedOver_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::MetaCall) {
            seen_.push_back(dialog_->ui->label->text());
            ++handedOver_;
        }
        return false;
    }

private:
    QCToolboxDlg* dialog_;
    std::vector<QString> seen_;
    int handedOver_ = 0;
};

// While alive, answers every message box that opens (a modal one, as the
// dialog's boxes are) with the given button, and records what it showed.
class BoxAnswerer {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QWidget* parent;
        bool onGuiThread;
    };

    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    const std::vector<Seen>& Boxes() const { return seen_; }
    void SetAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered_.data())
            return;
        answered_ = box;
        seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget(),
                         QThread::currentThread() == qApp->thread()});
        QAbstractButton* button = box->button(answer_);
        if (button)
            button->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    // A guarded pointer: the next box may take the address of the last one.
    QPointer<QMessageBox> answered_;
    std::vector<Seen> seen_;
};

// One listed drive as a scan would publish it.
inline DriveRecord MakeDrive(int driveNumber, const QString& model, const QString& firmware,
                             int platform = PlatformSorvik) {
    DriveRecord record;
    record.path = QString("\\\\.\\PHYSICALDRIVE%1").arg(driveNumber);
    record.displayName = QString("Drive%1").arg(driveNumber);
    record.driveNumber = driveNumber;
    record.controllerGeneration = 1;
    record.model = model;
    record.wwnText = QString("5-a1-b2-c3 00000000%1").arg(driveNumber);
    record.capacityText = QString("%1GB").arg(120 * (driveNumber + 1));
    record.serial = QString("SN%1").arg(driveNumber, 6, 10, QLatin1Char('0'));
    record.firmware = firmware;
    record.oui = "a1b2c3";
    record.platformType = platform;
    return record;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        windowsfonts::Install();
        platform::installClock(&clock);
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
    }

    void TearDown() override {
        CloseDialog();
        platform::installClock(nullptr);
        QDir::setCurrent(previousDir);
    }

    // Builds the dialog; history records from the first handed-over call on.
    void OpenDialog(bool waitForScan = true) {
        dialog = std::make_unique<QCToolboxDlg>(nullptr);
        history = std::make_unique<StatusHistory>(dialog.get());
        engine = QCToolboxDlg::Engine();
        dialog->show();
        if (waitForScan) {
            ASSERT_TRUE(WaitForStatusText("No KYT Technology drive found!"));
        }
    }

    // As the program entry ends: the worker stops, then the dialog goes.
    void CloseDialog() {
        if (engine)
            engine->Shutdown();
        history.reset();
        dialog.reset();
        engine = nullptr;
    }

    bool WaitForStatusText(const QString& text) {
        return PumpUntil([&] { return StatusText() == text; });
    }

    QString StatusText() const { return dialog->ui->label->text(); }

    // Puts records into the engine's table and hands the scan's completion
    // to the dialog, as a finished scan does.
    void ListDrives(const std::vector<DriveRecord>& records) {
        engine->PublishDriveTable(records.data(), static_cast<int>(records.size()));
        QCToolboxDlg::OnEngineStatus(dialog.get(), StatusScanComplete, 0);
    }

    QListWidget* DriveList() const { return dialog->findChild<QListWidget*>("packageListvalues"); }

    template <class T = QWidget> T* Find(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }

    bool DriveTabsEnabled() const {
        return dialog->ui->btn_Tools->isEnabled() && dialog->ui->btn_Security->isEnabled() &&
               dialog->ui->btn_Details->isEnabled();
    }
    bool DriveTabsDisabled() const {
        return !dialog->ui->btn_Tools->isEnabled() && !dialog->ui->btn_Security->isEnabled() &&
               !dialog->ui->btn_Details->isEnabled();
    }

    platform::VirtualClock clock;
    QTemporaryDir workDir;
    QString previousDir;
    std::unique_ptr<QCToolboxDlg> dialog;
    std::unique_ptr<StatusHistory> history;
    QCDevice* engine = nullptr;
};

} // namespace uitest
