// The drive scan over 15 simulated drives of the maker, with the device log
// on (every drive's IDENTIFY report built and written) and off, on the
// virtual clock so that the SCT status waits cost nothing; and one IDENTIFY
// report build. Figures per drive.
#include "engine/QCDevice.h"
#include "engine/Settings.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "ui/reports/QCIdentityData.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr int kDrives = 15;

uint64_t makerWwn(uint64_t unique) {
    const uint64_t oui = std::strtoull(settings::kMakerOui, nullptr, 16) & 0xFFFFFF;
    return (uint64_t(5) << 60) | (oui << 36) | (unique & 0xFFFFFFFFFull);
}

// Odd drives answer the vendor-data probe (Sorvik platform), even ones are
// Hx-platform drives by their family name: both roads of the scan.
simulated::DriveDescription benchDrive(int n) {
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

// One engine over the bench drives, scanning on its worker.
class ScanBench {
public:
    ScanBench() {
        platform::installClock(&clock_);
        for (int n = 0; n < kDrives; ++n)
            backend_.addDrive(benchDrive(n));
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
    simulated::SimulatedBackend backend_;
    std::unique_ptr<QCDevice> engine_;
    std::mutex mutex_;
    std::condition_variable done_;
    int scans_ = 0;
};

// items_per_second counts drives; time_per_drive is its inverse.
void PerDrive(benchmark::State& state, int drives) {
    state.SetItemsProcessed(state.iterations() * drives);
    state.counters["time_per_drive"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * drives,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Scan(benchmark::State& state) {
    const bool logging = state.range(0) != 0;
    ScanBench bench;
    for (auto _ : state)
        bench.Scan(logging);
    if (bench.Listed() != kDrives)
        state.SkipWithError("the scan did not list every drive");
    PerDrive(state, kDrives);
    state.SetLabel(logging ? "log on" : "log off");
}
BENCHMARK(BM_Scan)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("logging")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IdentifyReportBuild(benchmark::State& state) {
    const simulated::Sector sector = benchDrive(1).identify;
    uint16_t words[256];
    for (int i = 0; i < 256; ++i)
        words[i] = static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8);
    QCIdentityData builder;
    for (auto _ : state) {
        builder.BuildIdentifyReport(words);
        benchmark::DoNotOptimize(builder.report.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentifyReportBuild)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
