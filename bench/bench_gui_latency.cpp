// The GUI thread's event-loop latency while the engine works: the main window
// on the demo drive set, and a timer posted every 10 ms on the GUI thread
// whose lateness (when it fired against when it was due) is the figure, as a
// distribution, while the worker runs
//   (a) a secure erase whose SECURITY ERASE UNIT takes 100 s on the drive,
//   (b) full scans of the drive set, one after the other,
//   (c) a firmware update whose image comes from the local firmware server,
//   (d) the mapping-table wait behind the timed progress window.
// Goal: p99 under 16 ms (a frame at 60 Hz), the worst case under 50 ms.
//
// Time: (a) to (c) run on a clock that passes 20 times faster than real time
// (each sleep through the platform clock lasts a twentieth): the drive
// command lasts its 100 s as the program sees it, 5 s of real time. Nothing
// the GUI thread does waits on that clock in these runs, so the figure is the
// same as at full length. (d) runs on the real clock, because the progress
// window's step wait is what is measured: 5 steps of one second.
//
//   bench_gui_latency [--firmware-port N]   (scripts/bench latency starts the server)
#include "engine/DriveRecord.h"
#include "engine/QCDevice.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"
#include "ui_QCToolboxDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kProbeIntervalMs = 10;
constexpr double kGoalP99Ms = 16.0;
constexpr double kGoalMaxMs = 50.0;
constexpr int kClockFactor = 20;
constexpr qint64 kScenarioGuardMs = 120000;

// The drive of (a): the demo set's SCSI-only drive (an Hx-platform drive,
// so the erase is the one-vendor-command variant), with security supported.
constexpr int kEraseDrive = 3;
constexpr int kSecurityWord = 128;
constexpr uint16_t kSecuritySupported = 0x0001;
constexpr uint8_t kSecurityEraseUnit = 0xF4;
constexpr uint32_t kEraseUnitMs = 100000;
// The drive of (c): a Sorvik-platform demo drive the local server has an image for.
constexpr int kFirmwareDrive = 1;
// (b) and (c) are repeated for this long.
constexpr double kRepeatSeconds = 3.0;
constexpr int kProgressSteps = 5;

// Real time, passing kClockFactor times faster for the program.
class ScaledClock : public platform::Clock {
public:
    ScaledClock() { start_.start(); }
    void sleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 1000 / kClockFactor));
    }
    uint64_t nowMs() override { return static_cast<uint64_t>(start_.elapsed()) * kClockFactor; }
    platform::LocalTime localTime() override { return real_.localTime(); }

private:
    QElapsedTimer start_;
    platform::SystemClock real_;
};

// A single-shot timer due every 10 ms; each fire records its lateness.
class LatencyProbe : public QObject {
public:
    LatencyProbe() { clock_.start(); }
    void Start() {
        delaysMs_.clear();
        ++run_; // a timer of an earlier run still pending is not this run's
        Schedule();
    }
    void Stop() { ++run_; }
    const std::vector<double>& Delays() const { return delaysMs_; }

private:
    void Schedule() {
        dueNs_ = clock_.nsecsElapsed() + qint64{kProbeIntervalMs} * 1000000;
        const int run = run_;
        QTimer::singleShot(kProbeIntervalMs, Qt::PreciseTimer, this, [this, run] { Fire(run); });
    }
    void Fire(int run) {
        if (run != run_)
            return;
        delaysMs_.push_back(std::max<qint64>(0, clock_.nsecsElapsed() - dueNs_) / 1e6);
        Schedule();
    }

    QElapsedTimer clock_;
    qint64 dueNs_ = 0;
    int run_ = 0;
    std::vector<double> delaysMs_;
};

// Answers every message box as a user in a hurry would: Yes, else Ok.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->reject();
        });
        timer_.start(50);
    }

private:
    QTimer timer_;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}

struct Outcome {
    bool ran = false;
    bool met = false;
};

// Runs one scenario: start() begins it, done() tells when it is over.
Outcome Measure(const char* name, LatencyProbe& probe, const std::function<bool()>& start,
                const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    probe.Start();
    if (!start()) {
        probe.Stop();
        std::printf("%-52s could not start\n", name);
        return {};
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() > kScenarioGuardMs)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    probe.Stop();
    const std::vector<double>& d = probe.Delays();
    const double p50 = Percentile(d, 0.50), p99 = Percentile(d, 0.99);
    const double max = d.empty() ? 0 : *std::max_element(d.begin(), d.end());
    const bool met = !d.empty() && p99 < kGoalP99Ms && max < kGoalMaxMs;
    std::printf("%-52s %6.1f s %7zu %8.2f %8.2f %8.2f  %s\n", name, elapsed.elapsed() / 1000.0,
                d.size(), p50, p99, max, met ? "ok" : "MISSED");
    return {true, met};
}

// The row of the engine's table that holds the drive, or -1.
int RowOf(QCDevice* engine, int driveNumber) {
    int count = 0;
    if (engine->GetDrives(nullptr, &count) < 0)
        return -1;
    std::vector<DriveRecord> records(count);
    engine->GetDrives(records.data(), &count);
    const int copied = std::min(count, static_cast<int>(records.size()));
    for (int i = 0; i < copied; ++i)
        if (records[i].driveNumber == driveNumber)
            return i;
    return -1;
}

int ArgValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return 0;
}

QString StatusText(QCToolboxDlg& dialog) {
    return dialog.ui->label->text();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    windowsfonts::Install();
    const int firmwarePort = ArgValue(argc, argv, "--firmware-port");

    ScaledClock scaled;
    platform::installClock(&scaled);
    std::unique_ptr<simulated::SimulatedBackend> backend = simulated::makeDemoSet();
    simulated::SimulatedDrive* eraseDrive = backend->drive(kEraseDrive);
    simulated::Sector identify = eraseDrive->description().identify;
    identify[2 * kSecurityWord] = kSecuritySupported & 0xFF;
    identify[2 * kSecurityWord + 1] = kSecuritySupported >> 8;
    eraseDrive->setIdentify(identify);
    eraseDrive->setCommandDuration(kSecurityEraseUnit, -1, kEraseUnitMs);
    platform::installBackend(backend.get());

    BoxAnswerer answerer;
    QCToolboxDlg dialog(nullptr);
    dialog.show();
    QCDevice* engine = QCToolboxDlg::Engine();
    if (firmwarePort > 0)
        engine->SetFirmwareServer(QStringLiteral("127.0.0.1"), static_cast<uint16_t>(firmwarePort));

    LatencyProbe probe;
    std::printf("GUI thread latency of a timer due every %d ms (goal: p99 < %.0f ms, max < %.0f "
                "ms)\n",
                kProbeIntervalMs, kGoalP99Ms, kGoalMaxMs);
    std::printf("%-52s %8s %7s %8s %8s %8s\n", "scenario", "time", "samples", "p50 ms", "p99 ms",
                "max ms");
    std::vector<Outcome> outcomes;

    // The start-up scan, before anything is measured.
    QElapsedTimer startUp;
    startUp.start();
    while ((dialog.driveCount == 0 || engine->busy) && startUp.elapsed() < kScenarioGuardMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    outcomes.push_back(Measure(
        "(a) secure erase, UNIT 100 s on the drive (x20 clock)", probe,
        [&] {
            const int row = RowOf(engine, kEraseDrive);
            return row >= 0 && engine->RequestSecureErase(false, true, row, true) == 0;
        },
        [&] { return !engine->busy && QApplication::activeModalWidget() == nullptr; }));

    QElapsedTimer scanning;
    outcomes.push_back(Measure(
        "(b) full scans of the demo set, 3 s (x20 clock)", probe,
        [&] {
            scanning.start();
            dialog.on_btn_Drive_clicked();
            return true;
        },
        [&] {
            if (engine->busy)
                return false;
            if (scanning.elapsed() > kRepeatSeconds * 1000)
                return true;
            dialog.on_btn_Drive_clicked();
            return false;
        }));

    if (firmwarePort > 0) {
        // As a user: the drive, the Tools tab (which checks the connection),
        // its update button; again as soon as an update has ended, for 3 s.
        int row = -1;
        int updates = 0;
        bool failed = false;
        QElapsedTimer updating;
        auto update = [&] {
            dialog.OnDriveSelected(row);
            dialog.on_btn_Tools_clicked();
            dialog.OnDownloadFirmware(row);
            return StatusText(dialog) == QLatin1String("Downloading Firmware");
        };
        outcomes.push_back(Measure(
            "(c) firmware downloads and updates, 3 s (x20 clock)", probe,
            [&] {
                row = RowOf(engine, kFirmwareDrive);
                updating.start();
                return row >= 0 && update();
            },
            [&] {
                if (engine->busy || QApplication::activeModalWidget() != nullptr ||
                    !StatusText(dialog).startsWith(QLatin1String("Download Firmware")))
                    return false;
                ++updates;
                failed =
                    failed || StatusText(dialog) != QLatin1String("Download Firmware Complete");
                return failed || updating.elapsed() > kRepeatSeconds * 1000 || !update();
            }));
        std::printf("%-52s %d updates, %s\n", "", updates, failed ? "one failed" : "all complete");
    } else {
        std::printf("%-52s skipped: no --firmware-port\n", "(c) firmware download");
    }

    platform::installClock(nullptr); // the real clock
    std::thread worker;
    outcomes.push_back(Measure(
        "(d) mapping-table wait, 5 progress steps (real clock)", probe,
        [&] {
            // As the update step does: the signal from the worker, then its wait.
            worker = std::thread([engine] {
                emit engine->infoProgress(kProgressSteps);
                std::this_thread::sleep_for(std::chrono::seconds(kProgressSteps));
            });
            return true;
        },
        [&] { return dialog.progressDialog && dialog.progressDialog->wasCanceled(); }));
    worker.join();

    engine->Shutdown();
    platform::installBackend(nullptr);
    bool allMet = true;
    for (const Outcome& o : outcomes)
        allMet = allMet && o.ran && o.met;
    return allMet ? 0 : 1;
}
