// A package file: the entry name to look for (a length byte and the name),
// then the file's bytes, read from a file as the engine reads packages.
#include "FuzzInput.h"

#include "engine/PackageReader.h"
#include "log/DeviceLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace {

// Small, so that inputs reach both sides of it: a step's limit on its image.
constexpr uint32_t kMaxImageBytes = 2048;

QString PackagePath() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("ruvadur_fuzz_%1.pkg").arg(getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DeviceLog log; // switched off: nothing is written
    fuzzing::FuzzInput input(data, size);
    const std::vector<uint8_t> name = input.Bytes(input.Byte());
    const std::vector<uint8_t> bytes = input.Rest();

    QFile file(PackagePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    PackageData pair;
    const PackageRead read =
        ReadPackageEntry(PackagePath(), pair,
                         QString::fromLatin1(reinterpret_cast<const char*>(name.data()),
                                             static_cast<int>(name.size())),
                         kMaxImageBytes, log, [](int, int) {});
    // The image is the caller's to free, within the file and the limit; an
    // image above the limit is not read.
    if (pair.data && (pair.size > bytes.size() || pair.size > kMaxImageBytes))
        __builtin_trap();
    if (read == PackageRead::TooLarge && (pair.data || pair.size <= kMaxImageBytes))
        __builtin_trap();
    std::free(pair.data);
    return 0;
}
