// Whole IDENTIFY reports: one sample sector against the report rebuilt
// independently by generate_identify_expectations.py, line by line; the
// sector's byte order; rebuilding; the copy that goes to the device log.
#include "tests/reports/ReportFixture.h"

#include "log/DeviceLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {
#include "tests/reports/IdentifyExpected.inc"
} // namespace

namespace {

// Compares whole reports with generated expectations for one sample sector. SetUp copies the
// sample words into the fixture, and the tests then check the rows one by one, the joined report,
// and what a rebuild or missing words leave behind. The log tests extend the same fixture with a
// log file in a temporary directory. The dialog writes there only when its log pointer is set and
// the log is enabled, and logged() closes the log before reading the file back.
class SampleReportTest : public IdentifyReportTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 256; ++i)
            words[i] = identify_expected::kSampleWords[i];
    }
    static std::string expectedReport() {
        std::string all;
        for (const char* line : identify_expected::kSampleLines)
            all += line;
        return all;
    }
};

TEST_F(SampleReportTest, EveryLineMatchesTheRebuiltReport) {
    // The table has one row more than there are lines, its end marker. This has to be an ASSERT,
    // because the loop uses the table index on kSampleLines and would run past its end if the
    // sizes differed.
    ASSERT_EQ(std::size(identify_expected::kSampleLines), identifyReportTableSize - 1);
    for (std::size_t i = 0; i + 1 < identifyReportTableSize; ++i)
        EXPECT_EQ(identifyreport::BuildRowLine(identifyReportTable[i], words.data()),
                  identify_expected::kSampleLines[i])
            << "row " << i;
}

TEST_F(SampleReportTest, ReportIsTheLinesInOrder) {
    dialog.BuildIdentifyReport(words.data());
    // Latin-1 gives one byte per character, so the report can be compared with the expected byte
    // string.
    EXPECT_EQ(dialog.report.toLatin1().toStdString(), expectedReport());
    EXPECT_TRUE(dialog.report.startsWith(QStringLiteral("<IDENTIFY DEVICE DATA>\r\n")));
    // A byte above 7Fh in a string comes through as that one character.
    EXPECT_TRUE(dialog.report.contains(QString::fromLatin1("MEDIA-0042\xb5ZA\r\n")));
}

TEST_F(SampleReportTest, ReadsTheSectorAsLittleEndianWords) {
    uint8_t sector[identifyreport::kIdentifyBytes];
    for (int i = 0; i < 256; ++i) {
        // Low byte first: a word of 0040h is stored as 40h, 00h.
        sector[2 * i] = static_cast<uint8_t>(words[i] & 0xff);
        sector[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    EXPECT_EQ(identifyreport::WordsOfSector(sector), words);
}

TEST_F(SampleReportTest, EachBuildReplacesTheReport) {
    dialog.BuildIdentifyReport(words.data());
    const QString first = dialog.report;
    dialog.BuildIdentifyReport(words.data());
    EXPECT_EQ(dialog.report, first);
    // Different words make the old and new reports distinguishable, and the single head line
    // counted below shows that nothing was appended.
    words = {};
    dialog.BuildIdentifyReport(words.data());
    EXPECT_TRUE(dialog.report.startsWith(QStringLiteral("<IDENTIFY DEVICE DATA>\r\n")));
    EXPECT_EQ(dialog.report.count(QStringLiteral("<IDENTIFY DEVICE DATA>")), 1);
    EXPECT_NE(dialog.report, first);
}

TEST_F(SampleReportTest, NoWordsGiveAnEmptyReport) {
    // Fills the report first, so that the empty result shows that null words clear an earlier
    // report.
    dialog.BuildIdentifyReport(words.data());
    dialog.BuildIdentifyReport(nullptr);
    EXPECT_TRUE(dialog.report.isEmpty());
}

// ---- the device log --------------------------------------------------------

class IdentifyLogTest : public SampleReportTest {
protected:
    void SetUp() override {
        // The base version loads the sample words and is not called by itself once overridden.
        SampleReportTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("KYTTechnology.log"));
    }
    // As the engine leaves its log once logging is switched on.
    void switchOn() {
        log.requestedName = path;
        log.openRequested = true;
        log.SetFileName(path);
        log.enabled = 1;
    }
    QByteArray logged() {
        log.Close();
        QFile file(path);
        // The marker keeps a missing file from passing as an empty log.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    // Members are destroyed in reverse order, so declaring the directory before log means the log
    // object is gone when the directory is removed.
    QTemporaryDir dir;
    QString path;
    DeviceLog log;
};

TEST_F(IdentifyLogTest, WritesEveryLineWhileTheLogIsOn) {
    switchOn();
    dialog.log = &log;
    dialog.BuildIdentifyReport(words.data());
    EXPECT_EQ(logged().toStdString(), expectedReport());
}

TEST_F(IdentifyLogTest, EachBuildAppendsItsReport) {
    switchOn();
    log.Write("header\r\n");
    dialog.log = &log;
    dialog.BuildIdentifyReport(words.data());
    dialog.BuildIdentifyReport(words.data());
    EXPECT_EQ(logged().toStdString(), "header\r\n" + expectedReport() + expectedReport());
}

TEST_F(IdentifyLogTest, WritesNothingWithoutALog) {
    switchOn();
    dialog.BuildIdentifyReport(words.data());
    EXPECT_FALSE(dialog.report.isEmpty());
    // The log is switched on but the dialog has no pointer to it. The absent file also shows that
    // switching on alone creates nothing.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IdentifyLogTest, WritesNothingWhileTheLogIsOff) {
    switchOn();
    // Written while the log is on, so the file exists and any text added by the build would show
    // up behind it.
    log.Write("before\r\n");
    log.enabled = 0;
    dialog.log = &log;
    dialog.BuildIdentifyReport(words.data());
    EXPECT_FALSE(dialog.report.isEmpty());
    EXPECT_EQ(logged(), QByteArray("before\r\n"));
}

} // namespace
