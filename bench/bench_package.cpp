// Deciphering speed of package reads, to set beside libcrypto's own figure for
// AES-128-CBC on 256-byte blocks (scripts/bench prints both).
#include "engine/Aes128.h"
#include "engine/PackageReader.h"
#include "log/DeviceLog.h"
#include "tests/support/PackageWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kImageSize = 1 << 20;

// One package read of a 1 MiB image: open, find the entry, read and decipher
// it. The bytes counted are those deciphered: the image's units and the one
// directory record searched.
void BM_ReadPackageEntry_1MiB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("package.bin");
    if (!dir.isValid() || !testsupport::PackageWriter()
                               .add("fw.bin", testsupport::makeTestImage(kImageSize, 1))
                               .write(path)) {
        state.SkipWithError("cannot write the package");
        return;
    }
    DeviceLog log; // off, as it is at start
    int failures = 0;
    const PackageStatusSender sendStatus = [&failures](int, int) { ++failures; };
    for (auto _ : state) {
        PackageData pair;
        ReadPackageEntry(path, pair, QStringLiteral("fw.bin"), kImageSize, log, sendStatus);
        if (pair.data == nullptr || pair.size != kImageSize) {
            state.SkipWithError("the package read failed");
            break;
        }
        benchmark::DoNotOptimize(pair.data[kImageSize - 1]);
        std::free(pair.data);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{kImageSize} + kPackageRecordSize));
}
BENCHMARK(BM_ReadPackageEntry_1MiB)->Unit(benchmark::kMicrosecond);

// The unit cipher alone, a call per unit, over 1 MiB held in memory.
void BM_AesCbcDecrypt256(benchmark::State& state) {
    std::vector<uint8_t> buffer(kImageSize, 0x5a);
    for (auto _ : state) {
        for (size_t unit = 0; unit < buffer.size(); unit += kAesUnitSize)
            AesCbcDecrypt256(buffer.data() + unit);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kImageSize});
}
BENCHMARK(BM_AesCbcDecrypt256)->Unit(benchmark::kMicrosecond);

// The bulk form the package reader uses, over the same 1 MiB.
void BM_AesCbcDecryptUnits(benchmark::State& state) {
    std::vector<uint8_t> buffer(kImageSize, 0x5a);
    for (auto _ : state) {
        AesCbcDecryptUnits(buffer.data(), kImageSize / kAesUnitSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kImageSize});
}
BENCHMARK(BM_AesCbcDecryptUnits)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
