// Reading entries out of package files: the lookup, the layout edge cases and
// malformed packages, each with its device-log text and status.
#include "engine/PackageReader.h"
#include "log/DeviceLog.h"
#include "tests/support/BytesRead.h"
#include "tests/support/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <utility>
#include <vector>

namespace {

using testsupport::claimingPackage;
using testsupport::makeTestImage;
using testsupport::PackageWriter;
using testsupport::PackageWriterEntry;

using StatusCall = std::pair<int, int>;

static_assert(StatusMicrocodeReadError == 16, "the read-error status the dialog maps");

// A package read with a device log switched on in a temporary folder.
class PackageReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log.SetFileName(logPath());
        log.enabled = 1;
    }
    void TearDown() override {
        std::free(result.data);
        log.Close();
    }

    QString packagePath() const { return dir.filePath("package.bin"); }
    QString logPath() const { return dir.filePath("KYTTechnology.log"); }

    void writePackage(const PackageWriter& writer) { ASSERT_TRUE(writer.write(packagePath())); }

    // Reads `name` from `path` into `result` (freeing the block of the read
    // before), which starts as a marker pair so that a failed read can be seen
    // to leave it alone.
    void read(const QString& path, const QString& name, uint32_t maxImageBytes = kNoLimit) {
        std::free(result.data);
        result.data = nullptr;
        result.size = kUntouchedSize;
        outcome =
            ReadPackageEntry(path, result, name, maxImageBytes, log,
                             [this](int code, int value) { statuses.emplace_back(code, value); });
    }
    void read(const QString& name) { read(packagePath(), name); }

    // read() of a path that is or leads to `fifo`, where a reader stuck in a
    // blocking open of the FIFO fails the test instead of hanging it. Only a
    // stuck reader waits out the bound; a refusing one is long done.
    void readFifoUnstuck(const QString& path, const QByteArray& fifo) {
        std::future<void> done = std::async(std::launch::async, [&] { read(path, "fw.bin"); });
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read blocked on the FIFO";
            // Let the stuck open finish: a writer that goes away at once.
            const int writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        done.wait();
    }

    QByteArray logText() {
        log.Close();
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    QByteArray resultBytes() const {
        return QByteArray(reinterpret_cast<const char*>(result.data),
                          static_cast<int>(result.size));
    }

    // The read found `image`: nothing logged, no status.
    void expectImage(const QByteArray& image) {
        EXPECT_EQ(outcome, PackageRead::Read);
        ASSERT_NE(result.data, nullptr);
        EXPECT_EQ(result.size, static_cast<uint32_t>(image.size()));
        EXPECT_EQ(resultBytes(), image);
        EXPECT_TRUE(statuses.empty());
        EXPECT_EQ(logText(), QByteArray());
    }

    // The read failed with `line` and the read-error status, pair untouched.
    void expectFailure(const char* line) {
        EXPECT_EQ(outcome, PackageRead::Failed);
        EXPECT_EQ(result.data, nullptr);
        EXPECT_EQ(result.size, kUntouchedSize);
        EXPECT_EQ(statuses, (std::vector<StatusCall>{{StatusMicrocodeReadError, 0}}));
        EXPECT_EQ(logText(), QByteArray(line));
    }

    static constexpr uint32_t kUntouchedSize = 0xdeadbeef;
    static constexpr uint32_t kNoLimit = 0xffffffff;

    QTemporaryDir dir;
    DeviceLog log;
    PackageData result;
    PackageRead outcome = PackageRead::Failed;
    std::vector<StatusCall> statuses;
};

TEST_F(PackageReadTest, ReadsANamedImage) {
    const QByteArray image = makeTestImage(3000, 1);
    writePackage(PackageWriter().add("bios.bin", makeTestImage(512, 2)).add("fw.bin", image));
    read("fw.bin");
    expectImage(image);
}

TEST_F(PackageReadTest, StoredSize1024WithPayload1000GivesAllFourUnitsAnd1000Bytes) {
    const QByteArray image = makeTestImage(1000, 3);
    PackageWriterEntry entry{"fw.bin", image, std::nullopt, 1024u, 1000u};
    writePackage(PackageWriter().add(entry));
    read("fw.bin");
    expectImage(image); // bytes 768-999 come from the fourth unit
}

TEST_F(PackageReadTest, TheCallerGetsAMallocBlockOfTheImagesWholeUnits) {
    writePackage(PackageWriter().add("fw.bin", makeTestImage(1000, 4)));
    read("fw.bin");
    ASSERT_NE(result.data, nullptr);
    // The image's last unit is deciphered whole: its zero padding reads back
    // as zeros.
    for (uint32_t i = 1000; i < 1024; ++i)
        EXPECT_EQ(result.data[i], 0) << "byte " << i;
}

TEST_F(PackageReadTest, AnEmptyEntryGivesANonNullBlockOfSizeZero) {
    writePackage(PackageWriter().add("empty", QByteArray()));
    read("empty");
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.size, 0u);
    EXPECT_TRUE(statuses.empty());
}

TEST_F(PackageReadTest, DirectorySizeZeroReadsNoRecord) {
    PackageWriter writer;
    writer.add("fw.bin", makeTestImage(256, 5)).setDirectorySize(0);
    writePackage(writer);
    read("fw.bin");
    expectFailure(kPackageEntryError);
}

TEST_F(PackageReadTest, DirectorySize1000ReadsOneRecordAndDataStartAt1004) {
    const QByteArray image = makeTestImage(700, 6);
    PackageWriter writer;
    writer.add("fw.bin", image).setDirectorySize(1000);
    ASSERT_EQ(writer.dataAreaStart(), 1004u);
    writePackage(writer);
    read("fw.bin");
    expectImage(image);
}

TEST_F(PackageReadTest, DirectorySize1000SkipsTheCutSecondRecord) {
    PackageWriter writer;
    writer.add("first", makeTestImage(256, 7)).add("second", makeTestImage(256, 8));
    writer.setDirectorySize(1000);
    writePackage(writer);
    read("second");
    expectFailure(kPackageEntryError);
}

TEST_F(PackageReadTest, DirectoryWithoutAWholeRecordFindsNothing) {
    PackageWriter writer;
    writer.add("fw.bin", makeTestImage(256, 9)).setDirectorySize(511);
    writePackage(writer);
    read("fw.bin");
    expectFailure(kPackageEntryError);
}

// Names differing only in letter case, in every order of the directory.
TEST_F(PackageReadTest, NamesMatchExactlyAndCaseSensitively) {
    const QByteArray lower = makeTestImage(300, 10);
    const QByteArray upper = makeTestImage(600, 11);
    const QByteArray mixed = makeTestImage(900, 12);
    writePackage(PackageWriter().add("fw.bin", lower).add("FW.BIN", upper).add("Fw.Bin", mixed));
    const struct {
        const char* name;
        QByteArray image;
    } cases[] = {{"FW.BIN", upper}, {"Fw.Bin", mixed}, {"fw.bin", lower}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.name);
        ASSERT_NE(result.data, nullptr);
        EXPECT_EQ(resultBytes(), c.image);
    }
    EXPECT_TRUE(statuses.empty());
}

TEST_F(PackageReadTest, NamesThatAreNotExactlyAnEntryFindNothing) {
    writePackage(PackageWriter().add("fw.bin", makeTestImage(256, 13)));
    for (const char* name : {"fw.BIN", "fw", "fw.bin.old", " fw.bin", ""}) {
        SCOPED_TRACE(name);
        statuses.clear();
        read(name);
        EXPECT_EQ(result.data, nullptr);
        EXPECT_EQ(statuses, (std::vector<StatusCall>{{StatusMicrocodeReadError, 0}}));
    }
    // Each failure wrote its line, with no line end.
    QByteArray expected;
    for (int i = 0; i < 5; ++i)
        expected += kPackageEntryError;
    EXPECT_EQ(logText(), expected);
}

TEST_F(PackageReadTest, LongestNameMatchesAndARecordNameWithoutNulMatchesNothing) {
    const QByteArray longest(255, 'n');
    const QByteArray unterminated(256, 'u');
    const QByteArray image = makeTestImage(256, 14);
    writePackage(PackageWriter().add(unterminated, makeTestImage(256, 15)).add(longest, image));
    read(QString::fromLatin1(longest));
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(resultBytes(), image);
    read(QString::fromLatin1(unterminated));
    expectFailure(kPackageEntryError);
}

TEST_F(PackageReadTest, NamesAreLatin1) {
    const QByteArray image = makeTestImage(256, 16);
    writePackage(PackageWriter().add("\xe9t\xe9.bin", image).add("?.bin", makeTestImage(256, 17)));
    read(QString::fromUtf8("\xc3\xa9t\xc3\xa9.bin")); // "été.bin"
    expectImage(image);
    // A character beyond Latin-1 matches nothing, not even a '?' stand-in.
    read(QString::fromUtf8("\xce\xa9.bin")); // "Ω.bin"
    expectFailure(kPackageEntryError);
}

TEST_F(PackageReadTest, ANameIsComparedUpToItsFirstNul) {
    const QByteArray image = makeTestImage(256, 18);
    writePackage(PackageWriter().add("fw.bin", image));
    read(QString::fromLatin1("fw.bin\0tail", 11));
    expectImage(image);
}

TEST_F(PackageReadTest, AWrongKeyOrIvFindsNothing) {
    const QByteArray otherKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray otherIv("Another test IV!", 16);
    for (const PackageWriter& writer : {PackageWriter().setKey(otherKey).add("fw.bin", "x"),
                                        PackageWriter().setIv(otherIv).add("fw.bin", "x")}) {
        writePackage(writer);
        statuses.clear();
        read("fw.bin");
        EXPECT_EQ(result.data, nullptr);
        EXPECT_EQ(statuses, (std::vector<StatusCall>{{StatusMicrocodeReadError, 0}}));
    }
}

// Packages that a reader must refuse without reading outside the file or
// allocating what the file cannot hold.
struct MalformedCase {
    const char* what;
    PackageWriterEntry entry;
    std::optional<uint32_t> headerDirectorySize; // D claimed, layout unchanged
    int cutBytes;                                // bytes cut from the end of the finished file
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.what;
}

class MalformedPackageTest : public PackageReadTest,
                             public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedPackageTest, IsRefusedAsNotAvailable) {
    const MalformedCase& c = GetParam();
    PackageWriter writer;
    writer.add("padding", makeTestImage(512, 19)).add(c.entry);
    if (c.headerDirectorySize)
        writer.setHeaderDirectorySize(*c.headerDirectorySize);
    if (c.cutBytes > 0)
        writer.truncateTo(writer.build().size() - c.cutBytes);
    writePackage(writer);
    read("fw.bin");
    expectFailure(kPackageEntryError);
}

PackageWriterEntry fwEntry(std::optional<uint32_t> offset, std::optional<uint32_t> stored,
                           std::optional<uint32_t> payload, int imageSize = 1024) {
    return PackageWriterEntry{"fw.bin", makeTestImage(imageSize, 20), offset, stored, payload};
}

INSTANTIATE_TEST_SUITE_P(
    Package, MalformedPackageTest,
    ::testing::Values(
        MalformedCase{"stored size not whole units", fwEntry({}, 1000u, 1000u), {}, 0},
        MalformedCase{"stored size of one byte", fwEntry({}, 1u, 1u), {}, 0},
        MalformedCase{"payload larger than stored", fwEntry({}, 1024u, 1025u), {}, 0},
        MalformedCase{"data area one byte short", fwEntry({}, {}, {}), {}, 1},
        MalformedCase{"data area one unit short", fwEntry({}, {}, {}), {}, 256},
        MalformedCase{"stored size past the file", fwEntry({}, 2048u, 1024u), {}, 0},
        MalformedCase{"absurd stored size", fwEntry({}, 0xffffff00u, 1024u), {}, 0},
        MalformedCase{"absurd offset", fwEntry(0xfffffff0u, {}, {}), {}, 0},
        MalformedCase{"offset past the data area", fwEntry(1536u, {}, {}), {}, 0},
        MalformedCase{"directory past the file", fwEntry({}, {}, {}), 4096u, 0},
        MalformedCase{"absurd directory size", fwEntry({}, {}, {}), 0xfffffe00u, 0},
        MalformedCase{"directory one byte past the file", fwEntry({}, {}, {}), 1024u + 1536u + 1,
                      0},
        MalformedCase{"second record cut short", fwEntry({}, {}, {}, 0), {}, 512 + 100}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(' ', '_');
        return name.toStdString();
    });

// ---- What a record claims --------------------------------------------------------

// Far more than the header and one directory record take through stdio's
// buffer, far less than any image these tests claim.
constexpr int64_t kDirectoryReadBound = 64 * 1024;

uint32_t wholeUnits(uint32_t size) {
    return static_cast<uint32_t>((uint64_t{size} + 255) / 256 * 256);
}

// A step's limit is applied to the record before anything is allocated or
// read: an image above it costs the directory and no more, however much the
// file holds for it; one at the limit is read.
TEST_F(PackageReadTest, AnImageAboveTheCallersLimitIsRefusedFromItsRecord) {
    struct Case {
        const char* what;
        uint32_t limit;
        uint32_t payload;
        PackageRead outcome;
    };
    const Case cases[] = {
        {"one byte over", 94208, 94209, PackageRead::TooLarge},
        {"gigabytes, the file holding them", 32u << 20, 0xffffff00u, PackageRead::TooLarge},
        {"at the limit", 94208, 94208, PackageRead::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray image = makeTestImage(static_cast<int>(std::min(c.payload, 94208u)), 22);
        writePackage(claimingPackage("fw.bin", image, c.payload, wholeUnits(c.payload)));
        statuses.clear();
        const testsupport::ReadCounter reads(testsupport::ReadCounter::Scope::Thread);
        ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
        read(packagePath(), "fw.bin", c.limit);
        const int64_t taken = reads.Taken();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(statuses.empty());
        EXPECT_EQ(result.size, c.payload);
        if (c.outcome == PackageRead::TooLarge) {
            EXPECT_EQ(result.data, nullptr);
            EXPECT_LT(taken, kDirectoryReadBound);
        } else {
            EXPECT_EQ(resultBytes(), image);
            EXPECT_LT(taken, kDirectoryReadBound + c.payload);
        }
    }
    EXPECT_EQ(logText(), QByteArray());
}

// Stored units past the image are neither read nor allocated: a record that
// stores gigabytes for a 1 MiB image costs 1 MiB.
TEST_F(PackageReadTest, StoredUnitsPastTheImageAreNotRead) {
    const QByteArray image = makeTestImage(1 << 20, 23);
    writePackage(
        claimingPackage("fw.bin", image, static_cast<uint32_t>(image.size()), 0xffffff00u));
    const testsupport::ReadCounter reads(testsupport::ReadCounter::Scope::Thread);
    ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
    read("fw.bin");
    EXPECT_LT(reads.Taken(), kDirectoryReadBound + image.size());
    expectImage(image);
}

TEST_F(PackageReadTest, AFileShorterThanItsHeaderHasNoEntry) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x00\x02", 2)}) {
        QFile file(packagePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        statuses.clear();
        read("fw.bin");
        EXPECT_EQ(result.data, nullptr);
        EXPECT_EQ(statuses, (std::vector<StatusCall>{{StatusMicrocodeReadError, 0}}));
    }
    EXPECT_EQ(logText(), QByteArray(kPackageEntryError) + kPackageEntryError);
}

TEST_F(PackageReadTest, AMissingFileCannotBeOpened) {
    read(dir.filePath("missing.bin"), "fw.bin");
    expectFailure(kPackageOpenError);
}

TEST_F(PackageReadTest, AFolderCannotBeOpened) {
    read(dir.path(), "fw.bin");
    expectFailure(kPackageOpenError);
}

// A FIFO with no writer would hold a blocking open forever (and the engine
// busy with it): the reader opens without blocking and refuses what is not a
// regular file before it reads.
TEST_F(PackageReadTest, AFifoIsRefusedAtOnce) {
    const QByteArray fifo = QFile::encodeName(dir.filePath("package.fifo"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    readFifoUnstuck(QFile::decodeName(fifo), fifo);
    expectFailure(kPackageOpenError);
}

// What is not a regular file is refused before it is opened: opening a
// device node can have effects of its own. The watch on the FIFO sees every
// open of it, one that does not block too; a link to it is followed and
// refused the same way. /dev/null stands for the devices.
TEST_F(PackageReadTest, WhatIsNotARegularFileIsRefusedUnopened) {
    const QString fifo = dir.filePath("package.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("package.link");
    ASSERT_TRUE(QFile::link(fifo, link));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(fifo).constData(), IN_OPEN), 0);

    const QString paths[] = {fifo, link, QStringLiteral("/dev/null")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        readFifoUnstuck(path, QFile::encodeName(fifo));
        EXPECT_EQ(outcome, PackageRead::Failed);
        EXPECT_EQ(result.data, nullptr);
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
    EXPECT_EQ(statuses, std::vector<StatusCall>(3, {StatusMicrocodeReadError, 0}));
    EXPECT_EQ(logText(), QByteArray(kPackageOpenError).repeated(3));
}

TEST_F(PackageReadTest, AnEmptyPathCannotBeOpened) {
    read(QString(), "fw.bin");
    expectFailure(kPackageOpenError);
}

// A path of `length` bytes that names a real package: nested folders below
// the temporary folder, then a file name filling the rest.
QString packageAtPathLength(const QTemporaryDir& dir, int length) {
    QString path = dir.path();
    while (length - path.size() > 120) {
        path += '/' + QString(100, 'd');
        QDir().mkpath(path);
    }
    path += '/';
    path += QString(length - path.size(), 'p');
    return path;
}

TEST_F(PackageReadTest, APathOf255BytesIsReadAndALongerOneRefused) {
    const QByteArray image = makeTestImage(256, 21);
    const QString fits = packageAtPathLength(dir, 255);
    const QString tooLong = packageAtPathLength(dir, 256);
    ASSERT_EQ(fits.toLatin1().size(), 255);
    ASSERT_EQ(tooLong.toLatin1().size(), 256);
    ASSERT_TRUE(PackageWriter().add("fw.bin", image).write(fits));
    ASSERT_TRUE(PackageWriter().add("fw.bin", image).write(tooLong));

    read(fits, "fw.bin");
    expectImage(image);

    read(tooLong, "fw.bin");
    expectFailure(kPackageOpenError);
}

TEST_F(PackageReadTest, APathBeyondLatin1CannotBeOpened) {
    // Not even the file that a '?' stand-in for the character would name.
    ASSERT_TRUE(PackageWriter().add("fw.bin", "x").write(dir.filePath("pkg?.bin")));
    read(dir.filePath(QString::fromUtf8("pkg\xce\xa9.bin")), "fw.bin");
    expectFailure(kPackageOpenError);
}

TEST_F(PackageReadTest, APathWithANulCannotBeOpened) {
    writePackage(PackageWriter().add("fw.bin", "x"));
    read(packagePath() + QChar(0) + "tail", "fw.bin");
    expectFailure(kPackageOpenError);
}

TEST_F(PackageReadTest, TheStatusGoesOutOncePerFailedRead) {
    writePackage(PackageWriter().add("fw.bin", "x"));
    read("other");
    read(dir.filePath("missing.bin"), "fw.bin");
    EXPECT_EQ(statuses, (std::vector<StatusCall>{{StatusMicrocodeReadError, 0},
                                                 {StatusMicrocodeReadError, 0}}));
    EXPECT_EQ(logText(), QByteArray(kPackageEntryError) + kPackageOpenError);
}

} // namespace
