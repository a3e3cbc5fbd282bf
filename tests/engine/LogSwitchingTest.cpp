// Switching the device log: the open is asked for once, the header pair is
// written once per engine, and switching on again appends to the same file.
#include "EngineHarness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace enginetest;

namespace {

// Drives the engine's log switch and then compares the log file with the statuses and steps that
// were recorded. Opening and closing run as steps of the worker, so a test waits for a status or
// step before it looks at the file. Rescans serve as log traffic, since a scan writes a <START>
// line while logging is on.
constexpr char kHeader[] = "KYT DEVICE LOG\r\nSTARTED\r\n";

class LogSwitchingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        previous = QDir::currentPath();
        // The log's name is relative: it lies in the working directory.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        MakeEngine();
    }
    void TearDown() override {
        EngineTest::TearDown();
        QDir::setCurrent(previous);
    }
    // A missing file and an empty one both give an empty array; tests that need the file to be
    // absent list the directory instead.
    QByteArray LogText(const char* name = "KYTTechnology.log") {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    // WaitForStatus takes a total, not an increase: Rescan(0) waits for the first StatusStarted,
    // Rescan(1) for the second.
    void Rescan(int startedSoFar) {
        engine->RequestRescan();
        ASSERT_TRUE(recorder.WaitForStatus(StatusStarted, startedSoFar + 1));
    }

    QTemporaryDir dir;
    QString previous;
};

TEST_F(LogSwitchingTest, OpenLogWhileLoggingIsOffDoesNothing) {
    // The call answers 0 although it does nothing, unlike the -1 for an open that was already
    // asked for.
    EXPECT_EQ(engine->OpenLog("KYT Technology.log"), 0);
    Rescan(0);
    EXPECT_EQ(recorder.StepCount(EventOpenLog), 0);
    EXPECT_EQ(recorder.CountOf(StatusLogOpened), 0);
    EXPECT_FALSE(engine->log.openRequested);
    EXPECT_TRUE(engine->log.requestedName.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogSwitchingTest, SwitchingOnTwiceGivesOneHeaderPair) {
    engine->SetLogging(1);
    EXPECT_EQ(engine->OpenLog("other.log"), -1) << "the open was already asked for";
    engine->SetLogging(1);
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogOpened));
    Rescan(0);

    EXPECT_EQ(recorder.CountOf(StatusLogOpened), 1);
    EXPECT_EQ(recorder.StepCount(EventOpenLog), 1);
    const QByteArray text = LogText();
    EXPECT_TRUE(text.startsWith(kHeader)) << text.constData();
    EXPECT_EQ(text.count(kHeader), 1);
    EXPECT_TRUE(text.endsWith("<START>\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("other.log")));
}

TEST_F(LogSwitchingTest, OnOffOnAppendsToTheSameFileWithoutASecondHeader) {
    engine->SetLogging(1);
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogOpened));
    engine->SetLogging(0);
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogClosed));
    Rescan(0); // written while off: nothing reaches the file
    EXPECT_EQ(LogText(), QByteArray(kHeader));

    engine->SetLogging(1);
    // One StatusStarted was already counted by the scan made while logging was off; statuses
    // arrive whether or not the log is written.
    Rescan(1);
    const QByteArray text = LogText();
    EXPECT_TRUE(text.startsWith(kHeader)) << text.constData();
    EXPECT_EQ(text.count(kHeader), 1);
    EXPECT_EQ(text.count("<START>\r\n"), 1);
    EXPECT_TRUE(text.endsWith("<START>\r\n"));
    // Switching on again brings no new status or step, so waiting for a second StatusLogOpened
    // here would never succeed.
    EXPECT_EQ(recorder.CountOf(StatusLogOpened), 1);
    EXPECT_EQ(recorder.CountOf(StatusLogClosed), 1);
    EXPECT_EQ(recorder.StepCount(EventOpenLog), 1);
}

TEST_F(LogSwitchingTest, SwitchingOffBeforeEverOnSendsNoStatus) {
    engine->SetLogging(0);
    // Waits for the step, because no status is expected that could be waited for.
    ASSERT_TRUE(recorder.WaitForStep(EventCloseLog));
    EXPECT_TRUE(recorder.Statuses().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogSwitchingTest, OffAgainAfterTheCloseStillReportsAClose) {
    engine->SetLogging(1);
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogOpened));
    engine->SetLogging(0);
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogClosed));
    engine->SetLogging(0);
    // The count of 2 matters: the first close is already recorded and would satisfy a plain wait
    // at once.
    ASSERT_TRUE(recorder.WaitForStatus(StatusLogClosed, 2));
    EXPECT_TRUE(engine->log.openRequested) << "never cleared";
}

} // namespace
