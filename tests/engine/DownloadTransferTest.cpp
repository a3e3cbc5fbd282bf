// A download end to end against a real server on 127.0.0.1: the two GETs and
// their log lines, how httpdone judges what came back, where it hands the
// image, the busy and BIOS flags on every ending, and the bounds on size and
// time.
#include "DownloadHarness.h"
#include "tests/support/BytesRead.h"
#include "tests/support/EndlessHttpServer.h"

#include <QNetworkReply>

#include <atomic>
#include <chrono>
#include <thread>

using namespace downloadtest;
using namespace enginetest;

namespace {

constexpr char kConfigId[] = "1SV12A03";

class DownloadTransferTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        Publish({KytDrive(1, "KYT SV120 SSD", "SV1.10", kConfigId),
                 KytDrive(2, "KYT HX960 SSD", "SE1.03", "E1234ABC"),
                 KytDrive(3, "KYT VESTRALIN3 480GB", "HE2.10", "", "1.0.3.1021")});
    }

    QString FirmwarePath() const { return ImagePath("release/", kConfigId); }
    QString ZentriaPath() const { return ImagePath("release/", "E1234"); }
    QString BiosPath() const { return ImagePath("release/", "KYT1021.bin"); }

    // A firmware download of drive 0 whose answer is given; runs to its end.
    void DownloadFirmwareAnswered(const Answer& answer) {
        server.SetAnswer(FirmwarePath(), answer);
        ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
        ASSERT_TRUE(SpinUntilIdle());
    }

    // The log's "httpDone" line.
    QString HttpDoneLine() {
        const QString log = LogText();
        const int at = log.indexOf("httpDone: httpError=");
        return at < 0 ? QString() : log.mid(at, log.indexOf("\r\n", at) + 2 - at);
    }

    // Given up: its one box and status since `statusesBefore` codes were
    // recorded, no step woken, both flags clear.
    void ExpectGivenUp(const Message& message, size_t statusesBefore = 0) {
        EXPECT_EQ(messages, std::vector<Message>{message});
        const std::vector<int> codes = recorder.Codes();
        EXPECT_EQ(
            std::vector<int>(codes.begin() + std::min(statusesBefore, codes.size()), codes.end()),
            std::vector<int>{StatusFirmwareFailed});
        EXPECT_TRUE(recorder.Steps().empty()) << "no update step may be woken";
        EXPECT_FALSE(engine->busy);
        EXPECT_FALSE(engine->biosDownloadPending);
    }

    void ClearLog() {
        engine->log.Close();
        QFile::remove(dir.filePath("KYTTechnology.log"));
    }
};

// Waits on a thread that is not the GUI thread until done() is true (the GUI
// thread's loopback I/O makes it so); false after a generous guard.
bool WaitOnThisThread(const std::function<bool()>& done) {
    const auto guardEnd = std::chrono::steady_clock::now() + kGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > guardEnd)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(DownloadTransferTest, TwoGetsTwoPairsOfLinesAndTheImageHandedOver) {
    const QByteArray image = testhttp::Pattern(40000);
    server.SetAnswer(FirmwarePath(), Answer::Ok(image));
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntil([this] { return recorder.StepCount(EventFirmwareDownloaded) == 1; }));

    EXPECT_EQ(server.Requests(), QStringList({FirmwarePath(), FirmwarePath()}));
    EXPECT_EQ(engine->downloadSize, 40000);
    ASSERT_EQ(engine->downloadedImage.Count(), 40000);
    QByteArray copy(40000, '\0');
    ASSERT_TRUE(engine->downloadedImage.Copy(0, 40000, copy.data()));
    EXPECT_EQ(copy, image);
    EXPECT_TRUE(messages.empty());

    const QString log = LogText();
    EXPECT_TRUE(log.contains("httpReadyReadAll: 0\r\n"
                             "httpReadyReadAll filzeSize=0\r\n"
                             "httpReadyReadAll: 0\r\n"
                             "httpReadyReadAll filzeSize=40000\r\n"
                             "httpDone: httpError=0 replyError=0\r\n"))
        << log.toStdString();
    EXPECT_EQ(log.count("httpReadyReadAll: "), 2);
    EXPECT_FALSE(log.contains(QLatin1String(settings::kFirmwareToken))) << "the token is secret";
}

// Both GETs ask for the body as it stands, so that its length can be
// checked: a server that compresses when asked sends the plain image, which
// is handed over.
TEST_F(DownloadTransferTest, BothGetsAskForTheImageAsItStands) {
    const QByteArray image = testhttp::Pattern(40000);
    Answer answer = Answer::Ok(image);
    answer.deflateWhenAsked = true;
    server.SetAnswer(FirmwarePath(), answer);
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntil(
        [this] { return recorder.StepCount(EventFirmwareDownloaded) == 1 || !messages.empty(); }));

    ASSERT_EQ(server.Requests().size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(server.FieldValues(i, "Accept-Encoding"), QList<QByteArray>{"identity"}) << i;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(recorder.StepCount(EventFirmwareDownloaded), 1);
    ASSERT_EQ(engine->downloadedImage.Count(), image.size());
    QByteArray copy(image.size(), '\0');
    ASSERT_TRUE(engine->downloadedImage.Copy(0, image.size(), copy.data()));
    EXPECT_EQ(copy, image);
}

// The smallest image is 32,768 bytes.
TEST_F(DownloadTransferTest, ThirtyTwoKibibytesAreTheSmallestImage) {
    DownloadFirmwareAnswered(Answer::Ok(testhttp::Pattern(32767)));
    ExpectGivenUp(kDoesNotExist);
    EXPECT_EQ(HttpDoneLine(), "httpDone: httpError=0 replyError=0\r\n");

    messages.clear();
    DownloadFirmwareAnswered(Answer::Ok(testhttp::Pattern(32768)));
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded));
    EXPECT_EQ(recorder.StepCount(EventFirmwareDownloaded), 1);
    EXPECT_EQ(engine->downloadSize, 32768);
}

// Every answer that is not a whole 200 image is given up with its box; the
// image never reaches a step.
TEST_F(DownloadTransferTest, BadAnswersAreGivenUpWithTheirBox) {
    Answer redirect = Answer::Status(302, "Found", testhttp::Pattern(40000));
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere.bin")));
    Answer shortBody = Answer::Ok(testhttp::Pattern(35000));
    shortBody.announcedLength = 40000;
    Answer dropped;
    dropped.dropWithoutAnswer = true;

    struct Case {
        const char* what;
        Answer answer;
        Message message;
        const char* doneLine;
    };
    const Case cases[] = {
        {"404", Answer::Status(404, "Not Found", testhttp::Pattern(40000)), kDoesNotExist,
         "httpDone: httpError=0 replyError=203\r\n"},
        {"500 with a large body",
         Answer::Status(500, "Internal Server Error", testhttp::Pattern(40000)), kNotFound,
         "httpDone: httpError=0 replyError=401\r\n"},
        {"302 with an image-sized body", redirect, kNotFound,
         "httpDone: httpError=0 replyError=0\r\n"},
        {"200 shorter than announced", shortBody, kNotFound,
         "httpDone: httpError=6 replyError=2\r\n"},
        {"connection dropped", dropped, kNotFound, "httpDone: httpError=4 replyError=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        ClearLog();
        const size_t statusesBefore = recorder.Codes().size();
        const int before = server.Requests().size();
        DownloadFirmwareAnswered(c.answer);
        ExpectGivenUp(c.message, statusesBefore);
        EXPECT_EQ(HttpDoneLine(), QString(c.doneLine));
        if (c.answer.status == 302) {
            EXPECT_EQ(server.Requests().size(), before + 2) << "a redirect is not followed";
        }
    }
    EXPECT_FALSE(server.Requests().contains("/elsewhere.bin"));
}

TEST_F(DownloadTransferTest, ARefusedConnectionIsAnErrorOfBothClients) {
    engine->SetFirmwareServer("127.0.0.1", testhttp::UnusedPort());
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ExpectGivenUp(kNotFound);
    const QString log = LogText();
    EXPECT_TRUE(log.contains("httpReadyReadAll: 0\r\nhttpReadyReadAll filzeSize=0\r\n"
                             "httpReadyReadAll: 3\r\nhttpReadyReadAll filzeSize=0\r\n"
                             "httpDone: httpError=3 replyError=1\r\n"))
        << log.toStdString();
}

// One GET gets the image, the other a dropped connection: which client is
// which is up to the order they reach the server; either error fails.
TEST_F(DownloadTransferTest, AnErrorOfEitherClientFails) {
    Answer dropped;
    dropped.dropWithoutAnswer = true;
    server.SetAnswers(FirmwarePath(), {Answer::Ok(testhttp::Pattern(40000)), dropped});
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ExpectGivenUp(kNotFound);
    const QString line = HttpDoneLine();
    EXPECT_TRUE(line == "httpDone: httpError=4 replyError=0\r\n" ||
                line == "httpDone: httpError=0 replyError=2\r\n")
        << line.toStdString();
}

// The steps take downloadSize bytes from what the reply delivered: two
// transfers that disagree are not an image.
TEST_F(DownloadTransferTest, TwoTransfersOfDifferentSizesFail) {
    server.SetAnswers(FirmwarePath(),
                      {Answer::Ok(testhttp::Pattern(40000)), Answer::Ok(testhttp::Pattern(50000))});
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ExpectGivenUp(kNotFound);
    EXPECT_TRUE(LogText().contains("httpDone: the two transfers delivered different sizes"));
}

TEST_F(DownloadTransferTest, AnAnswerFarLargerThanAnyImageIsCutOffAndFails) {
    Answer huge;
    huge.generatedBytes = DownloadedImage::kMaxBytes + 4 * 1024 * 1024;
    DownloadFirmwareAnswered(huge);
    ExpectGivenUp(kNotFound);
    EXPECT_LE(engine->downloadedImage.Count(), DownloadedImage::kMaxBytes);
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Download stopped: the answer is larger than 16777216 bytes\r\n"));
    EXPECT_TRUE(log.contains("httpDone: httpError=7 replyError=5\r\n")) << log.toStdString();
}

// Reading stops at the cap: an answer that never ends, whether it announces
// a length far beyond the cap or none, from a server that writes as fast as
// the connection takes it, costs the cap and a read buffer per client, not
// whatever the server manages to send. Counted as the bytes the process read
// (the clients' socket reads): the kernel's socket buffers would hide it on
// the server's side.
TEST_F(DownloadTransferTest, AnEndlessAnswerIsReadNoFurtherThanTheCap) {
    // Qt Network's own buffers behind the reply's bounded one.
    constexpr int64_t kSlack = 8 * 1024 * 1024;
    struct Case {
        const char* what;
        QByteArray fields;
        int64_t readBound;
    };
    const Case cases[] = {
        // Refused by its announced length before its body is read.
        {"10 GiB announced", "Content-Length: 10737418240\r\n", kSlack},
        {"no length", "", 2 * (DownloadedImage::kMaxBytes + kSlack)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testhttp::EndlessHttpServer endless(c.fields);
        ASSERT_TRUE(endless.IsListening());
        engine->SetFirmwareServer("127.0.0.1", endless.Port());
        ClearLog();
        messages.clear();
        const size_t statusesBefore = recorder.Codes().size();
        const testsupport::ReadCounter reads;
        ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
        ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
        ASSERT_TRUE(SpinUntilIdle());
        const int64_t read = reads.Taken();
        EXPECT_EQ(endless.RequestCount(), 2);
        EXPECT_LT(read, c.readBound);
        ExpectGivenUp(kNotFound, statusesBefore);
        EXPECT_LE(engine->downloadedImage.Count(), DownloadedImage::kMaxBytes);
        const QString log = LogText();
        EXPECT_TRUE(log.contains("Download stopped: the answer is larger than 16777216 bytes\r\n"))
            << log.toStdString();
        EXPECT_TRUE(log.contains("httpDone: httpError=7 replyError=5\r\n")) << log.toStdString();
    }
}

// An answer that never ends is given up when the platform clock says the
// download's time is over, not before.
TEST_F(DownloadTransferTest, AnAnswerThatNeverEndsIsGivenUpAfterTheTimeLimit) {
    Answer endless = Answer::Ok(testhttp::Pattern(40000));
    endless.holdAfter = 1000;
    server.SetAnswer(FirmwarePath(), endless);
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntil([this] { return server.HeldCount() == 2; }));
    ASSERT_TRUE(SpinUntil([this] {
        return engine->downloadedImage.Count() == 1000 &&
               engine->downloader.bytesAvailable() == 1000;
    }));

    clock.sleepMs(QCDevice::kDownloadTimeLimitMs - 1);
    engine->CheckDownloadTime();
    EXPECT_TRUE(engine->busy) << "still within the limit";
    EXPECT_TRUE(messages.empty());

    clock.sleepMs(1);
    engine->CheckDownloadTime();
    ASSERT_TRUE(SpinUntilIdle());
    ExpectGivenUp(kNotFound);
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Download given up: not ended after 120 seconds\r\n"
                             "httpReadyReadAll: 7\r\nhttpReadyReadAll filzeSize=1000\r\n"
                             "httpDone: httpError=7 replyError=5\r\n"))
        << log.toStdString();
}

// ---- Routing -------------------------------------------------------------------

TEST_F(DownloadTransferTest, EachRequestReachesItsOwnStep) {
    const QByteArray image = testhttp::Pattern(40000);
    server.SetAnswer(FirmwarePath(), Answer::Ok(image));
    server.SetAnswer(ZentriaPath(), Answer::Ok(image));
    server.SetAnswer(BiosPath(), Answer::Ok(image));

    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ASSERT_EQ(engine->UpdateZentriaFirmware(1), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ASSERT_EQ(engine->UpdateBios(2), 0);
    ASSERT_TRUE(SpinUntilIdle());

    EXPECT_EQ(recorder.Steps(), (std::vector<int>{EventFirmwareDownloaded, EventZentriaDownloaded,
                                                  EventBiosDownloaded}));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(engine->biosDownloadPending) << "the BIOS step ended it";
}

// A pending BIOS update takes a finished download whatever request started it.
TEST_F(DownloadTransferTest, APendingBiosUpdateIsRoutedFirst) {
    Answer held = Answer::Ok(testhttp::Pattern(40000));
    held.holdAfter = 100;
    server.SetAnswer(FirmwarePath(), held);
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntil([this] { return server.HeldCount() == 2; }));
    engine->biosDownloadPending = true;
    server.ReleaseHeld();
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventBiosDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventBiosDownloaded});
}

// The Drives tab clears the selection and rescans while a download runs: the
// download still goes to the step of the request that started it.
TEST_F(DownloadTransferTest, ATableChangeDuringAZentriaDownloadStillReachesTheZentriaStep) {
    Answer held = Answer::Ok(testhttp::Pattern(40000));
    held.holdAfter = 100;
    server.SetAnswer(ZentriaPath(), held);
    ASSERT_EQ(engine->UpdateZentriaFirmware(1), 0);
    ASSERT_TRUE(SpinUntil([this] { return server.HeldCount() == 2; }));

    // The rescan's table: a Sorvik-platform drive where the Zentria one was.
    Publish({KytDrive(1, "KYT SV120 SSD", "SV1.10", kConfigId),
             KytDrive(4, "KYT SV240 SSD", "SV1.10", "2SV24A01")});
    server.ReleaseHeld();
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventZentriaDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventZentriaDownloaded});
}

TEST_F(DownloadTransferTest, AConfigIdDownloadOfAZentriaLookingDriveGoesToTheFirmwareStep) {
    Publish({KytDrive(1, "KYT HX960 SSD", "HE2.10", "E1234ABC")});
    server.SetAnswer(ImagePath("release/", "E1234ABC"), Answer::Ok(testhttp::Pattern(40000)));
    ASSERT_EQ(engine->DownloadFirmware("E1234ABC", 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventFirmwareDownloaded});
}

// ---- Busy and the BIOS flag --------------------------------------------------------

TEST_F(DownloadTransferTest, ADownloadUnderWayHoldsTheEngineBusy) {
    Answer held = Answer::Ok(testhttp::Pattern(40000));
    held.holdAfter = 100;
    server.SetAnswer(FirmwarePath(), held);
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntil([this] { return server.HeldCount() == 2; }));

    EXPECT_TRUE(engine->IsBusy());
    EXPECT_EQ(engine->RequestReadSmart(0), -1);
    EXPECT_EQ(engine->DownloadFirmware(kConfigId, 0), -1);
    EXPECT_EQ(engine->UpdateBios(2), -1);
    EXPECT_FALSE(engine->biosDownloadPending);
    EXPECT_TRUE(messages.empty());

    server.ReleaseHeld();
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventFirmwareDownloaded});
    EXPECT_EQ(engine->RequestReadSmart(0), 0);
    EXPECT_TRUE(recorder.WaitForStep(EventReadSmart));
}

TEST_F(DownloadTransferTest, AGivenUpBiosDownloadLeavesBothFlagsClear) {
    ASSERT_EQ(engine->UpdateBios(2), 0); // the server has no such file: 404
    EXPECT_TRUE(engine->busy);
    EXPECT_TRUE(engine->biosDownloadPending);
    ASSERT_TRUE(SpinUntilIdle());
    EXPECT_FALSE(engine->biosDownloadPending);
    EXPECT_EQ(messages, std::vector<Message>{kDoesNotExist});
    EXPECT_EQ(recorder.Codes(), std::vector<int>{StatusFirmwareFailed})
        << "a BIOS download fails with the firmware status too";

    server.SetAnswer(FirmwarePath(), Answer::Ok(testhttp::Pattern(40000)));
    ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventFirmwareDownloaded});
    EXPECT_EQ(engine->RequestReadSmart(0), 0);
}

// ---- The wait rule --------------------------------------------------------------------

// The worker side of the hand-over: WaitForDownloadedImage, as the update
// steps call it, on a thread of its own while the GUI thread runs the
// download.
class DownloadWaitTest : public DownloadTransferTest {
protected:
    struct WaitResult {
        bool enough = false;
        int failedChecks = -1;
    };

    // Starts a download whose answer stops after `heldAt` bytes, and a waiter
    // for minBytes; onSleep runs on the waiter at each of its sleeps.
    WaitResult WaitWhileHeld(int64_t minBytes, qint64 heldAt,
                             std::function<void(int sleepNumber)> onSleep) {
        Answer held = Answer::Ok(image);
        held.holdAfter = heldAt;
        server.SetAnswer(FirmwarePath(), held);
        EXPECT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
        EXPECT_TRUE(SpinUntil([this] { return server.HeldCount() == 2; }));
        EXPECT_TRUE(SpinUntil([&] { return engine->downloadedImage.Count() == heldAt; }));

        int sleeps = 0;
        clock.setOnSleep([&](uint32_t) { onSleep(++sleeps); });
        WaitResult result;
        std::atomic<bool> finished{false};
        std::thread waiter([&] {
            result.enough = engine->WaitForDownloadedImage(minBytes, &result.failedChecks);
            finished = true;
        });
        EXPECT_TRUE(SpinUntil([&] { return finished.load(); }));
        waiter.join();
        clock.setOnSleep({});
        return result;
    }

    const QByteArray image = testhttp::Pattern(40000);
};

TEST_F(DownloadWaitTest, BytesArrivingLateButInTimeAreTaken) {
    const WaitResult result = WaitWhileHeld(40000, 1000, [this](int sleepNumber) {
        if (sleepNumber != 3)
            return;
        // During the third wait the server sends the rest, and the GUI
        // thread appends it before the wait is over.
        QMetaObject::invokeMethod(&server, "ReleaseHeld", Qt::QueuedConnection);
        EXPECT_TRUE(WaitOnThisThread([this] { return engine->downloadedImage.Count() == 40000; }));
    });
    EXPECT_TRUE(result.enough);
    EXPECT_EQ(result.failedChecks, 3);
    // Only the wait's own sleeps: once the download ends, the woken firmware
    // step runs on the worker and sleeps on the same clock.
    const std::vector<uint32_t> sleeps = clock.sleeps();
    ASSERT_GE(sleeps.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(sleeps.begin(), sleeps.begin() + 3),
              (std::vector<uint32_t>{3000, 3000, 3000}));
    QByteArray copy(40000, '\0');
    ASSERT_TRUE(engine->downloadedImage.Copy(0, 40000, copy.data()));
    EXPECT_EQ(copy, image);

    // The download itself ends as usual and wakes its step.
    ASSERT_TRUE(SpinUntilIdle());
    // The step observer runs just after the step clears busy.
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded));
    EXPECT_EQ(recorder.Steps(), std::vector<int>{EventFirmwareDownloaded});
}

TEST_F(DownloadWaitTest, BytesThatNeverArriveEndTheWaitAfterSixtySeconds) {
    const WaitResult result = WaitWhileHeld(40000, 1000, [](int) {});
    EXPECT_FALSE(result.enough);
    EXPECT_EQ(result.failedChecks, 20);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(20, 3000));
    EXPECT_EQ(clock.totalSleptMs(), 60000u);
    EXPECT_EQ(engine->downloadedImage.Count(), 1000);
    QByteArray copy(2000, '\0');
    EXPECT_FALSE(engine->downloadedImage.Copy(0, 2000, copy.data())) << "not covered yet";
    EXPECT_TRUE(engine->downloadedImage.Copy(0, 1000, copy.data()));
    EXPECT_EQ(copy.left(1000), image.left(1000));
}

TEST_F(DownloadWaitTest, BytesAlreadyThereNeedNoWait) {
    const WaitResult result = WaitWhileHeld(1000, 1000, [](int) {});
    EXPECT_TRUE(result.enough);
    EXPECT_EQ(result.failedChecks, 0);
    EXPECT_TRUE(clock.sleeps().empty());
    server.ReleaseHeld();
    ASSERT_TRUE(SpinUntilIdle());
}

} // namespace
