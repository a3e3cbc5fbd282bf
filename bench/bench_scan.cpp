// The drive scan over 15 simulated drives of the maker, with the device log
// on (every drive's IDENTIFY report built and written) and off, on the
// virtual clock so that the SCT status waits cost nothing; and one IDENTIFY
// report build. Figures per drive.
#include "bench/ScanHarness.h"
#include "engine/QCDevice.h"
#include "ui/reports/QCIdentityData.h"

#include <benchmark/benchmark.h>

namespace {

using scanbench::benchDrive;
using scanbench::kScannedDrives;

void BM_Scan(benchmark::State& state) {
    const bool logging = state.range(0) != 0;
    simulated::SimulatedBackend backend;
    for (int n = 0; n < kScannedDrives; ++n)
        backend.addDrive(benchDrive(n));
    scanbench::ScanBench bench(backend);
    for (auto _ : state)
        bench.Scan(logging);
    if (bench.Listed() != kScannedDrives)
        state.SkipWithError("the scan did not list every drive");
    scanbench::PerDrive(state, kScannedDrives);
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
    return scanbench::runBenchmarks(argc, argv);
}
