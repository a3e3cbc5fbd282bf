/*
 * Checks when a DeviceLog creates, opens and appends to its file, and what it does when it cannot.
 * Most tests set the log up with switchOn(), which only fills in its fields, so the file first
 * appears at a Write(); they then compare its bytes through contents(). That helper opens the file
 * separately while the log may still hold it, so a text must have left the log's buffers by the
 * time Write() returns. A missing file reads as "<missing>", which keeps it apart from an empty
 * one.
 */
#include "LogFixture.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using DeviceLogTest = LogDirTest;

TEST_F(DeviceLogTest, StartsOffAndUnnamed) {
    DeviceLog log;
    EXPECT_EQ(log.enabled, 0);
    EXPECT_FALSE(log.openRequested);
    EXPECT_TRUE(log.requestedName.isEmpty());
    EXPECT_TRUE(log.file.fileName().isEmpty());
    EXPECT_FALSE(log.file.isOpen());
}

TEST_F(DeviceLogTest, OffWritesNothingEvenWhenOpen) {
    DeviceLog log;
    // The file has a name here, so being off is the only thing that holds the write back.
    log.file.setFileName(kName);
    log.Write("while off\r\n");
    EXPECT_FALSE(QFileInfo::exists(kName)) << "an off log must not even create the file";

    switchOn(log);
    log.Write("on\r\n");
    ASSERT_TRUE(log.file.isOpen());
    // Switched off with the file still open: both forms of Write() must look at `enabled` each
    // time, not just before opening.
    log.enabled = 0;
    log.Write(QStringLiteral("off again\r\n"));
    log.Write("off again\r\n");
    EXPECT_EQ(contents(), QByteArray("on\r\n"));
}

TEST_F(DeviceLogTest, OnButUnnamedWritesNothing) {
    DeviceLog log;
    log.enabled = 1; // SetLogging ran, OpenLogFile has not
    log.Write("lost\r\n");
    log.Write(QStringLiteral("lost\r\n"));
    EXPECT_FALSE(log.file.isOpen());
    // Lists the whole directory, since without a name there is no particular file to look for.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(DeviceLogTest, TextsFollowEachOtherUnchanged) {
    DeviceLog log;
    switchOn(log);
    log.Write("Scan ");
    log.Write(QStringLiteral("drive 0"));
    log.Write("\r\n");
    // Lone line feeds and carriage returns must come through as they are; a file opened in text
    // mode could translate them on some platforms.
    log.Write(QStringLiteral("a\nb\rc\r\n"));
    EXPECT_EQ(contents(), QByteArray("Scan drive 0\r\na\nb\rc\r\n"));
}

TEST_F(DeviceLogTest, FileStaysOpenBetweenWrites) {
    DeviceLog log;
    switchOn(log);
    log.Write("one\r\n");
    const int handle = log.file.handle();
    EXPECT_NE(handle, -1);
    log.Write("two\r\n");
    EXPECT_EQ(log.file.handle(), handle);
    EXPECT_EQ(contents(), QByteArray("one\r\ntwo\r\n"));
}

TEST_F(DeviceLogTest, CreatedWithMode0644) {
    // With the mask cleared, the mode on disk is exactly the one asked for. Under a usual mask of
    // 022 a request for 0666 would also end up as 0644 and pass. The old mask is put back before
    // the assertions, which may leave the test early.
    const mode_t old = ::umask(0);
    DeviceLog log;
    switchOn(log);
    log.Write("x");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(kName, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(DeviceLogTest, SecondRunAppendsToFirst) {
    {
        // The block closes this file before any log opens it, so its text is on disk first.
        QFile earlier(kName);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("older run\r\n");
    }
    {
        DeviceLog firstRun;
        switchOn(firstRun);
        firstRun.Write("first run\r\n");
    }
    DeviceLog secondRun;
    switchOn(secondRun);
    secondRun.Write(QStringLiteral("second run\r\n"));
    EXPECT_EQ(contents(), QByteArray("older run\r\nfirst run\r\nsecond run\r\n"));
}

TEST_F(DeviceLogTest, CloseThenWriteReopensAndAppends) {
    DeviceLog log;
    switchOn(log);
    // Must neither fail nor lose the name, since the next Write() opens by it.
    log.Close(); // nothing open yet: harmless
    log.Write("before\r\n");
    log.Close();
    EXPECT_FALSE(log.file.isOpen());
    EXPECT_EQ(log.file.handle(), -1);
    EXPECT_EQ(log.file.fileName(), QString::fromLatin1(kName)) << "the name stays";

    log.Write("after\r\n");
    EXPECT_TRUE(log.file.isOpen());
    EXPECT_EQ(contents(), QByteArray("before\r\nafter\r\n"));
}

// A caller that closes the QFile itself rather than through Close().
TEST_F(DeviceLogTest, ClosedDirectlyReopensUnderTheSameName) {
    DeviceLog log;
    switchOn(log);
    log.Write("before\r\n");
    log.file.close();
    log.Write("after\r\n");
    EXPECT_EQ(contents(), QByteArray("before\r\nafter\r\n"));
}

// Each of these 128 characters takes one byte in Latin-1 but two in UTF-8, so a wrong conversion
// would write 256 bytes for `high`. The range holds no zero, which would cut the 8-bit form short.
TEST_F(DeviceLogTest, Latin1CharactersAreSingleBytes) {
    QString high;
    QByteArray expected;
    for (int c = 0x80; c <= 0xFF; ++c) {
        high.append(QChar(char16_t(c)));
        expected.append(char(c));
    }
    DeviceLog log;
    switchOn(log);
    log.Write(high);
    log.Write(expected.constData()); // the 8-bit form passes its bytes through
    EXPECT_EQ(contents(), expected + expected);
}

TEST_F(DeviceLogTest, NullTextIsIgnored) {
    DeviceLog log;
    switchOn(log);
    // The cast selects the 8-bit form. The write after it shows that the log still works.
    log.Write(static_cast<const char*>(nullptr));
    log.Write("ok");
    EXPECT_EQ(contents(), QByteArray("ok"));
}

// A planted link under the log's name must not lead the write to its target.
TEST_F(DeviceLogTest, SymbolicLinkIsNotFollowed) {
    {
        QFile target("target.txt");
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("precious\n");
    }
    ASSERT_EQ(::symlink("target.txt", kName), 0);
    // Opening with creation through a dangling link would normally create the target, so this case
    // needs its own check.
    ASSERT_EQ(::symlink("nowhere.txt", "dangling.log"), 0);

    DeviceLog log;
    switchOn(log);
    log.Write("planted\r\n");
    EXPECT_FALSE(log.file.isOpen());
    EXPECT_EQ(contents("target.txt"), QByteArray("precious\n"));
    // The link must also still be there: replacing it with a regular file would spare the target
    // but fail here.
    EXPECT_TRUE(QFileInfo(kName).isSymLink());

    DeviceLog dangling;
    switchOn(dangling, "dangling.log");
    dangling.Write("planted\r\n");
    EXPECT_FALSE(QFileInfo::exists("nowhere.txt")) << "the link's target must not be created";
}

// Names that cannot be opened even by root: the write is dropped quietly and
// the next write tries again.
struct UnopenableCase {
    const char* label;
    const char* name;
    const char* makeOpenable; // directory to create afterwards, or null
};

// Found by GoogleTest through its argument type; failure messages then show the label instead of
// the raw bytes of the struct.
void PrintTo(const UnopenableCase& c, std::ostream* os) {
    *os << c.label;
}

class UnopenableLogTest : public LogDirTest,
                          public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableLogTest, WriteIsDroppedAndRetried) {
    const UnopenableCase& c = GetParam();
    {
        // Both obstacles are made for every case, though each case uses at most one of them.
        QFile plain("plain");
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkdir("adir"));
    DeviceLog log;
    switchOn(log, c.name);
    log.Write("dropped\r\n");
    log.Write(QStringLiteral("dropped too\r\n"));
    EXPECT_FALSE(log.file.isOpen());
    EXPECT_FALSE(QFileInfo(c.name).isFile());

    if (c.makeOpenable != nullptr) {
        ASSERT_TRUE(QDir().mkdir(c.makeOpenable));
        log.Write("kept\r\n");
        // Only the last text is there: dropped texts are not held back for a later write.
        EXPECT_EQ(contents(c.name), QByteArray("kept\r\n"));
    }
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, UnopenableLogTest,
    ::testing::Values(UnopenableCase{"MissingDirectory", "missing/KYTTechnology.log", "missing"},
                      UnopenableCase{"DirectoryIsAFile", "plain/KYTTechnology.log", nullptr},
                      UnopenableCase{"NameIsADirectory", "adir", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// A directory its user may not write to. Permission checks do not bind root,
// so the check runs in a child process that first gives up root.
TEST_F(DeviceLogTest, UnwritableDirectoryDropsEveryWrite) {
    constexpr uid_t kNobody = 65534;
    // This style starts the test program afresh for the child, so the lines before EXPECT_EXIT run
    // there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // QTemporaryDir makes its directory for the owner alone; without this the child could not
    // enter it after changing user.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir("readonly"));
    ASSERT_EQ(::chmod("readonly", 0555), 0);

    // The group is given up first, since after setuid() there would be no right to change it. The
    // exit code tells the outcomes apart: 3 for the change of user, 4 for the directory, 1 for a
    // log that opened or created its file, 0 for the expected silence.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(3);
            if (::chdir("readonly") != 0)
                ::_exit(4);
            DeviceLog log;
            switchOn(log);
            for (int i = 0; i < 3; ++i)
                log.Write("line\r\n");
            const bool quiet = !log.file.isOpen() && !QFileInfo::exists(kName);
            ::_exit(quiet ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFileInfo::exists("readonly/KYTTechnology.log"));
}

} // namespace
