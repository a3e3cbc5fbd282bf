// What the scan benchmarks share: the maker's drives they scan, and one
// engine that scans on its worker over a back end of the benchmark's.
#pragma once

#include "engine/QCDevice.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "settings/Settings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace scanbench {

// PHYSICALDRIVE0 to PHYSICALDRIVE14: every drive the scan opens.
constexpr int kScannedDrives = 15;

inline uint64_t makerWwn(uint64_t unique) {
    const uint64_t oui = std::strtoull(settings::kMakerOui, nullptr, 16) & 0xFFFFFF;
    return (uint64_t(5) << 60) | (oui << 36) | (unique & 0xFFFFFFFFFull);
}

// Odd drives answer the vendor-data probe (Sorvik platform), even ones are
// Hx-platform drives by their family name: both roads of the scan.
inline simulated::DriveDescription benchDrive(int n) {
    simulated::DriveDescription d;
    d.driveNumber = n;
    d.capacityBytes = 480103981056ull;
    const bool sorvik = n % 2 == 1;
    d.identify = simulated::IdentifyBuilder()
                     .model(sorvik ? "KYT SV480 SSD" : "KYT TAVO T1 480GB")
                     .serial("KYT48B05190" + std::to_string(10000 + n))
                     .firmware(sorvik ? "SV1.10" : "TV1.10")
                     .sectors(d.capacityBytes / 512)
                     .worldWideName(makerWwn(0x000B40000ull + n))
                     .build();
    if (sorvik) {
        d.extra["vendor"] = "sorvik";
        d.extra["config_id"] = "1SV48A01";
        d.extra["vendor_word_a"] = "00011A03";
        d.extra["vendor_word_b"] = "00000480";
        d.extra["flash_id"] = "MT47F64G08KBXYA";
    }
    return d;
}

// One engine over backend, scanning on its worker, on the virtual clock so
// that the SCT status waits cost nothing.
class ScanBench {
public:
    explicit ScanBench(simulated::SimulatedBackend& backend) : backend_(backend) {
        platform::installClock(&clock_);
        platform::installBackend(&backend_);
        engine_ = std::make_unique<QCDevice>(nullptr, nullptr, nullptr);
        engine_->SetStepObserver([this](int event) {
            if (event != EventScan)
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            ++scans_;
            done_.notify_all();
        });
        // Written, not kept: the figure is the scan's and the report's work.
        engine_->log.SetFileName("/dev/null");
    }
    ~ScanBench() {
        engine_.reset();
        platform::installBackend(nullptr);
        platform::installClock(nullptr);
    }

    void Scan(bool logging) {
        engine_->log.enabled = logging ? 1 : 0;
        std::unique_lock<std::mutex> lock(mutex_);
        const int target = scans_ + 1;
        engine_->RequestRescan();
        done_.wait(lock, [&] { return scans_ >= target; });
    }
    int Listed() {
        int count = 0;
        return engine_->GetDrives(nullptr, &count) < 0 ? 0 : count;
    }

private:
    platform::VirtualClock clock_;
    simulated::SimulatedBackend& backend_;
    std::unique_ptr<QCDevice> engine_;
    std::mutex mutex_;
    std::condition_variable done_;
    int scans_ = 0;
};

// items_per_second counts drives; time_per_drive is its inverse.
inline void PerDrive(benchmark::State& state, int drives) {
    state.SetItemsProcessed(state.iterations() * drives);
    state.counters["time_per_drive"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * drives,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The main of a scan benchmark: the engine's dialogs want an application.
inline int runBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace scanbench
