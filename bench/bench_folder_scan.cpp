// The drive scan over a folder of many drives, to show that its cost grows
// with the drives in a straight line. The scan opens PHYSICALDRIVE0 to 14,
// so a folder's drives past those are disks that only their disk interface
// shows (physical_drive=no), as the disks past the fifteenth of a large
// machine are to this program: each transport check still walks, opens and
// asks every one of them. The folder is written once per size and loaded
// as RUVADUR_DRIVES loads it; the log is off. Figures per scan and per
// folder drive.
#include "bench/ScanHarness.h"
#include "platform/simulated/SimulatedBackend.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using scanbench::kScannedDrives;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string sectorBytes(const simulated::Sector& s) {
    return std::string(s.begin(), s.end());
}

// Subfolders in name order: the maker's 15 drives first, then disks that
// take their place in the folder as their number.
bool writeFolder(const fs::path& root, int drives) {
    for (int i = 0; i < drives; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%05d", i);
        const fs::path dir = root / name;
        std::error_code ec;
        if (!fs::create_directory(dir, ec))
            return false;
        if (i < kScannedDrives) {
            const simulated::DriveDescription d = scanbench::benchDrive(i);
            writeFile(dir / "identify.bin", sectorBytes(d.identify));
            std::string conf = "capacity=" + std::to_string(d.capacityBytes) + "\n";
            for (const auto& fact : d.extra)
                conf += "extra." + fact.first + "=" + fact.second + "\n";
            writeFile(dir / "drive.conf", conf);
        } else {
            writeFile(dir / "identify.bin", sectorBytes(simulated::IdentifyBuilder()
                                                            .model("OTHER DISK")
                                                            .serial("OD" + std::to_string(i))
                                                            .sectors(1953525168)
                                                            .build()));
            writeFile(dir / "drive.conf", "physical_drive=no\n");
        }
    }
    return true;
}

// A written folder of state.range(0) drives, or null with the bench skipped.
std::unique_ptr<QTemporaryDir> folderFor(benchmark::State& state) {
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid() ||
        !writeFolder(dir->path().toStdString(), static_cast<int>(state.range(0)))) {
        state.SkipWithError("cannot write the folder");
        return nullptr;
    }
    return dir;
}

// The folder loaded as RUVADUR_DRIVES loads it, or null with the bench
// skipped.
std::unique_ptr<simulated::SimulatedBackend> load(benchmark::State& state,
                                                  const QTemporaryDir& dir) {
    std::string error;
    std::unique_ptr<simulated::SimulatedBackend> backend =
        simulated::loadFromFolder(dir.path().toStdString(), error);
    if (!backend)
        state.SkipWithError(error.c_str());
    return backend;
}

void PerFolderDrive(benchmark::State& state) {
    const int drives = static_cast<int>(state.range(0));
    state.counters["drives"] = drives;
    state.counters["time_per_folder_drive"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * drives,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The folder sizes of every benchmark here.
void FolderSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("drives")->Arg(250)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

void BM_FolderScan(benchmark::State& state) {
    std::unique_ptr<QTemporaryDir> dir = folderFor(state);
    if (!dir)
        return;
    std::unique_ptr<simulated::SimulatedBackend> backend = load(state, *dir);
    if (!backend)
        return;
    scanbench::ScanBench bench(*backend);
    // The requests of one scan are counted on a recorded scan before the
    // timed ones, which run as the program's folder drives do: unrecorded.
    backend->setRecording(true);
    bench.Scan(false);
    const size_t requests = backend->requestCount();
    backend->setRecording(false);
    for (auto _ : state)
        bench.Scan(false);
    if (bench.Listed() != kScannedDrives)
        state.SkipWithError("the scan did not list the 15 drives");
    PerFolderDrive(state);
    // The work itself, which must grow in proportion to the drives: the
    // requests of one scan to every device.
    state.counters["requests_per_scan"] = static_cast<double>(requests);
}
BENCHMARK(BM_FolderScan)->Apply(FolderSizes);

// Loading the folder, which the program does once at start.
void BM_FolderLoad(benchmark::State& state) {
    std::unique_ptr<QTemporaryDir> dir = folderFor(state);
    if (!dir)
        return;
    for (auto _ : state) {
        std::unique_ptr<simulated::SimulatedBackend> backend = load(state, *dir);
        if (!backend)
            return;
        benchmark::DoNotOptimize(backend.get());
    }
    PerFolderDrive(state);
}
BENCHMARK(BM_FolderLoad)->Apply(FolderSizes);

} // namespace

int main(int argc, char** argv) {
    return scanbench::runBenchmarks(argc, argv);
}
