// DiagUnlock end to end against a simulated drive that checks the answer:
// the exchange on the wire, its log lines, the drive's unlocked state
// (a gated command is accepted only then) and the dump files.
#include "SctHarness.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace scttest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

constexpr int kSctStatusFailed = StatusSctStatusFailed;

const char kEnterLine[] = "DiagUnlock Enter\r\n";
const char kSendInfo[] = "DiagUnlock sending GetDiagInfo\r\n";
const char kReadInfo[] = "DiagUnlock sending GetDiagInfo read\r\n";
const char kSendUnlock[] = "DiagUnlock sending DiagUnlock command\r\n";
const char kExitLine[] = "DiagUnlock Exit\r\n";

// SctFormat with function code 2 through the generic ATA command: the vendor
// function that a locked drive refuses (1: the drive refused it).
double formatWrite(QCDevice& engine) {
    uint8_t taskFile[16] = {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00,
                            0x03, 0xC0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    uint8_t buffer[512] = {};
    return engine.commands.DriveCommandAta(engine.driveHandle, taskFile, 10, 1, buffer, 1);
}

class DiagUnlockTest : public SctEngineTest {
protected:
    void SetUp() override {
        SctEngineTest::SetUp();
        // The dump files go to the working directory: the test's own.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override {
        QDir::setCurrent(previousDir);
        SctEngineTest::TearDown();
    }
    QByteArray fileBytes(const char* name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const char* name) { return QFileInfo::exists(dir.filePath(name)); }
    static Bytes bytesOf(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

    // The answer the drive must get for the diagnostic sector it handed out.
    static Bytes answerFor(const Bytes& diagnosticSector) {
        return encipher(slice(diagnosticSector, 256, 256), settings::kUnlockKey,
                        settings::kUnlockIv);
    }

    QString previousDir;
};

TEST_F(DiagUnlockTest, AtaUnlocksTheDriveAndOpensTheGatedCommand) {
    openDrive(vendorDrive(1, Transport::Ata));
    EXPECT_EQ(formatWrite(*engine), 1) << "locked: the format write is refused";
    drive->clearRequests();

    EXPECT_FALSE(engine->DiagUnlock());
    EXPECT_TRUE(drive->vendorUnlocked());
    EXPECT_EQ(formatWrite(*engine), 0) << "unlocked: the format write is accepted";
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(DiagUnlockTest, AtaExchangeOnTheWire) {
    openDrive(vendorDrive(1, Transport::Ata));
    ASSERT_FALSE(engine->DiagUnlock());
    const std::vector<Wire> w = wire();
    ASSERT_EQ(shape(w), "KSASKS");
    for (const Wire& x : w)
        EXPECT_EQ(x.code, IOCTL_ATA_PASS_THROUGH);

    // The diagnostic request: C000h, function 0, and zeros.
    Bytes request(512, 0);
    request[1] = 0xC0;
    EXPECT_EQ(w[0].data, request);
    EXPECT_EQ(w[0].timeout, 10u);
    EXPECT_EQ(w[2].timeout, 10u);
    EXPECT_EQ(w[1].timeout, 5u);

    // The answer: the unlock sector with the enciphered challenge.
    const Bytes diag = w[2].returned;
    ASSERT_EQ(diag.size(), 512u);
    EXPECT_EQ(w[4].timeout, 50u);
    EXPECT_EQ(slice(w[4].data, 0, 4), (Bytes{0x01, 0xC0, 0x01, 0x00}));
    EXPECT_EQ(slice(w[4].data, 4, 252), Bytes(252, 0)) << "the vendor data does not go back";
    EXPECT_EQ(slice(w[4].data, 256, 256), answerFor(diag));
    // The command area holds the sector after the cipher.
    EXPECT_EQ(Bytes(engine->command.dataIn, engine->command.dataIn + 256), slice(diag, 0, 256));
    EXPECT_EQ(Bytes(engine->command.dataIn + 256, engine->command.dataIn + 512), answerFor(diag));
}

TEST_F(DiagUnlockTest, AtaLogLines) {
    openDrive(vendorDrive(1, Transport::Ata));
    ASSERT_FALSE(engine->DiagUnlock());
    const QString expected = QString(kEnterLine) + kTransportLine + kSendInfo +
                             readyStatus(0xC0, 0x00) + kReadInfo + readyStatus(0xC0, 0x00) +
                             kSendUnlock + readyStatus(0xC0, 0x01) + kExitLine;
    EXPECT_EQ(logText(), expected);
}

TEST_F(DiagUnlockTest, ScsiExchangeIsWriteReadAnswerWithoutPauses) {
    openDrive(vendorDrive(1, Transport::Scsi));
    drive->setSctBusyPolls(3); // never asked through SCSI
    EXPECT_FALSE(engine->DiagUnlock());
    const std::vector<Wire> w = wire();
    ASSERT_EQ(shape(w), "KAK");
    for (const Wire& x : w)
        EXPECT_EQ(x.code, IOCTL_SCSI_PASS_THROUGH);
    for (const Wire& x : w)
        EXPECT_EQ(x.timeout, 100u);
    EXPECT_EQ(slice(w[2].data, 0, 4), (Bytes{0x01, 0xC0, 0x01, 0x00}));
    EXPECT_EQ(slice(w[2].data, 256, 256), answerFor(w[1].returned));
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_TRUE(drive->vendorUnlocked());
    const QString poll = QString(kEnter) + kTransportLine + kRequest;
    EXPECT_EQ(logText(), QString(kEnterLine) + kTransportLine + kSendInfo + poll + kReadInfo +
                             poll + kSendUnlock + poll + kExitLine);
}

TEST_F(DiagUnlockTest, ABusyDriveIsWaitedForAfterEachAction) {
    openDrive(vendorDrive(1, Transport::Ata));
    drive->setSctBusyPolls(2);
    EXPECT_FALSE(engine->DiagUnlock());
    // Two busy reads after the request and after the answer; the read of
    // the answer log is not an action.
    EXPECT_EQ(shape(wire()), "KSSSASKSSS");
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(4, 500));
    EXPECT_TRUE(drive->vendorUnlocked());
}

TEST_F(DiagUnlockTest, ADriveWithAnotherKeyRejectsTheAnswer) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    d.extra["unlock_key"] = "000102030405060708090a0b0c0d0e0f";
    openDrive(d);
    EXPECT_TRUE(engine->DiagUnlock());
    EXPECT_FALSE(drive->vendorUnlocked());
    // The answer went out; the poll after it finds the status read aborted:
    // the read's refusal line, no sector handed over (the frame came back
    // with its header alone), the poll fails.
    const std::vector<Wire> w = wire();
    ASSERT_EQ(shape(w), "KSASKS");
    EXPECT_TRUE(w[5].returned.empty());
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
    const QString failedPoll = QString(kEnter) + kTransportLine + kRequest +
                               "DriveCommand ERROR taskfile status4\r\n" + kRequest +
                               stateLine(0, 0, 0) + kExit;
    const QString text = logText();
    EXPECT_TRUE(text.endsWith(kSendUnlock + failedPoll + kExitLine)) << text.toStdString();
    EXPECT_EQ(formatWrite(*engine), 1) << "still locked";
}

TEST_F(DiagUnlockTest, AFailedFirstWriteStillReadsAndPolls) {
    openDrive(vendorDrive(1, Transport::Ata));
    FaultMatch match;
    match.ataCommand = 0xB0;
    match.ataFeature = 0xD6;
    Fault fault;
    fault.kind = Fault::FailRequest;
    fault.windowsError = 31;
    fault.remaining = 1;
    drive->addFault(match, fault);

    EXPECT_TRUE(engine->DiagUnlock());
    const std::vector<Wire> w = wire();
    // Write (failed), poll, read of the answer log, poll, and the final poll:
    // nothing enciphered, no answer sent.
    ASSERT_EQ(shape(w), "KSASS");
    EXPECT_FALSE(w[0].succeeded);
    EXPECT_FALSE(drive->vendorUnlocked());
    EXPECT_FALSE(exists("reqdata"));
    EXPECT_FALSE(exists("respdata"));
    // No request was made: the drive has no answer and aborts the read,
    // which hands nothing over (the buffer keeps its zeros) and writes its line.
    EXPECT_EQ(Bytes(engine->command.dataIn, engine->command.dataIn + 512), Bytes(512, 0));
    EXPECT_EQ(logText(), QString(kEnterLine) + kTransportLine + kSendInfo +
                             "DriveCommand failed: errorcode21\r\n" + readyStatus() + kReadInfo +
                             "DriveCommand ERROR taskfile status4\r\n" + readyStatus() +
                             kSendUnlock + readyStatus() + kExitLine);
    EXPECT_TRUE(recorder.Codes().empty()) << "every poll was ready";
}

TEST_F(DiagUnlockTest, AFailedFirstPollStillReadsButSendsNoAnswer) {
    openDrive(vendorDrive(1, Transport::Ata));
    FaultMatch match;
    match.ataCommand = 0xB0;
    match.ataFeature = 0xD5;
    Fault fault;
    fault.kind = Fault::FailRequest;
    fault.remaining = 1; // the status read after the request
    drive->addFault(match, fault);
    EXPECT_TRUE(engine->DiagUnlock());
    EXPECT_EQ(shape(wire()), "KSASS");
    EXPECT_FALSE(drive->vendorUnlocked());
    EXPECT_FALSE(exists("reqdata"));
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{kSctStatusFailed}));
}

TEST_F(DiagUnlockTest, TransportUnknownSendsNothingAndPollsThreeTimes) {
    openDrive(vendorDrive(1, Transport::Unknown));
    EXPECT_TRUE(engine->DiagUnlock());
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(recorder.Codes(),
              (std::vector<int>{kSctStatusFailed, kSctStatusFailed, kSctStatusFailed}));
    const QString failedPoll = QString(kEnter) + pollLines(0) + kExit;
    EXPECT_EQ(logText(), QString(kEnterLine) + kSendInfo + failedPoll + kReadInfo + failedPoll +
                             kSendUnlock + failedPoll + kExitLine);
}

TEST_F(DiagUnlockTest, NoOpenDriveFails) {
    backend.addDrive(vendorDrive(1, Transport::Ata)); // present, but not opened
    EXPECT_TRUE(engine->DiagUnlock());
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(recorder.CountOf(kSctStatusFailed), 3);
    const QString failedCheck = QString(kEnter) + kNoDriveTransportLines + kExit;
    EXPECT_EQ(logText(), QString(kEnterLine) + kNoDriveTransportLines + kSendInfo + failedCheck +
                             kReadInfo + failedCheck + kSendUnlock + failedCheck + kExitLine);
}

TEST_F(DiagUnlockTest, ADriveWithoutVendorActionsFails) {
    simulated::DriveDescription d = vendorDrive(1, Transport::Ata);
    d.extra.erase("vendor");
    openDrive(d);
    EXPECT_TRUE(engine->DiagUnlock());
    // The request is refused (the generic write reports 1), and so is the
    // read of the answer log (1 as well, nothing handed over): nothing is
    // sent back.
    EXPECT_EQ(shape(wire()), "KSASS");
    EXPECT_EQ(logText().count("DriveCommand ERROR taskfile status4\r\n"), 2);
}

// The dump files.

TEST_F(DiagUnlockTest, WithLoggingOnTheDumpsHoldTheSectorBeforeAndAfterTheCipher) {
    openDrive(vendorDrive(1, Transport::Ata));
    ASSERT_FALSE(engine->DiagUnlock());
    const Bytes diag = wire()[2].returned;
    const Bytes req = bytesOf(fileBytes("reqdata"));
    const Bytes resp = bytesOf(fileBytes("respdata"));
    EXPECT_EQ(req, diag);
    ASSERT_EQ(resp.size(), 512u);
    EXPECT_EQ(slice(resp, 0, 256), slice(diag, 0, 256));
    EXPECT_EQ(slice(resp, 256, 256), answerFor(diag));
}

TEST_F(DiagUnlockTest, EachUnlockRewritesTheDumpsFromTheStart) {
    openDrive(vendorDrive(1, Transport::Ata));
    {
        QFile f(dir.filePath("reqdata"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2000, 'x'));
    }
    ASSERT_FALSE(engine->DiagUnlock());
    const Bytes first = bytesOf(fileBytes("reqdata"));
    EXPECT_EQ(first.size(), 512u);
    drive->clearRequests();
    ASSERT_FALSE(engine->DiagUnlock());
    const Bytes second = bytesOf(fileBytes("reqdata"));
    EXPECT_EQ(second, wire()[2].returned);
    EXPECT_NE(second, first) << "a fresh challenge";
}

TEST_F(DiagUnlockTest, WithLoggingOffTheExchangeIsTheSameAndNoDumpIsWritten) {
    openDrive(vendorDrive(1, Transport::Ata));
    engine->log.enabled = 0;
    EXPECT_FALSE(engine->DiagUnlock());
    EXPECT_EQ(shape(wire()), "KSASKS");
    EXPECT_TRUE(drive->vendorUnlocked());
    EXPECT_FALSE(exists("reqdata"));
    EXPECT_FALSE(exists("respdata"));
}

TEST_F(DiagUnlockTest, APlantedSymbolicLinkIsNotFollowed) {
    openDrive(vendorDrive(1, Transport::Ata));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath("precious");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(),
                        dir.filePath("reqdata").toLocal8Bit().constData()),
              0);
    EXPECT_FALSE(engine->DiagUnlock()) << "a dump that cannot be written is ignored";
    EXPECT_TRUE(drive->vendorUnlocked());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(dir.filePath("reqdata")).isSymLink());
    EXPECT_EQ(fileBytes("respdata").size(), 512) << "the other dump is written";
}

TEST_F(DiagUnlockTest, APlantedFifoDoesNotBlockTheUnlock) {
    openDrive(vendorDrive(1, Transport::Ata));
    ASSERT_EQ(::mkfifo(dir.filePath("respdata").toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(engine->DiagUnlock());
    EXPECT_TRUE(drive->vendorUnlocked());
    EXPECT_EQ(fileBytes("reqdata").size(), 512);
}

} // namespace
