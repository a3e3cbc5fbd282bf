// A download counts only when its length was announced and met and its
// bytes came as they stand, against a real server on 127.0.0.1: answers cut
// off without a length, with a length that is no length or two that
// disagree, chunked ones, and answers in a content coding, end to end up to
// the update step and the drive behind it.
#include "UpdateHarness.h"
#include "tests/support/BiosDrive.h"

using namespace downloadtest;

namespace {

constexpr char kConfigId[] = "1SV12A03";
constexpr char kBiosModel[] = "KYT VESTRALIN3 480GB";
constexpr int kImageBytes = 40000;
constexpr int kCutBytes = 35000;

Answer WithHeader(Answer answer, const QByteArray& name, const QByteArray& value) {
    answer.headers.append(qMakePair(name, value));
    return answer;
}

// The image cut off after kCutBytes, the connection closed there.
Answer CutWithoutLength() {
    Answer answer = Answer::Ok(testhttp::Pattern(kCutBytes));
    answer.announcedLength = Answer::kNoLength;
    return answer;
}

Answer Announced(qint64 length, int bodyBytes) {
    Answer answer = Answer::Ok(testhttp::Pattern(bodyBytes));
    answer.announcedLength = length;
    return answer;
}

// Bytes that deflate leaves about as long: coded, they are still more than
// the smallest image, so only their coding refuses them.
QByteArray Incompressible(int size) {
    QByteArray bytes(size, '\0');
    uint32_t state = 0x2545F491u;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u; // a linear congruential step
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An image compressed by a server that does so whatever was asked.
Answer Deflated() {
    Answer answer = Answer::Ok(Incompressible(kImageBytes));
    answer.deflateAlways = true;
    return answer;
}

// The image as it stands, labelled with a content coding.
Answer Labelled(const QByteArray& coding) {
    return WithHeader(Answer::Ok(testhttp::Pattern(kImageBytes)), "Content-Encoding", coding);
}

Answer Chunked(int bodyBytes, bool finished) {
    Answer answer = Answer::Ok(testhttp::Pattern(bodyBytes));
    answer.chunked = true;
    answer.chunkedUnfinished = !finished;
    return answer;
}

class DownloadLengthTest : public updatetest::UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        Publish({KytDrive(1, "KYT SV120 SSD", "SV1.10", kConfigId)});
    }

    QString FirmwarePath() const { return ImagePath("release/", kConfigId); }

    // Runs a firmware download of drive 0 answered by `answer` to its end;
    // with two answers, each GET gets the next.
    void Download(const Answer& answer) { Download(QList<Answer>{answer}); }
    void Download(const QList<Answer>& answers) {
        messages.clear();
        server.SetAnswers(FirmwarePath(), answers);
        ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
        ASSERT_TRUE(SpinUntilIdle());
    }

    // A chunked body cut short: Qt Network reports the cut as an error, or
    // (seen on a loaded machine) leaves a transfer open after the server has
    // closed. The download's time limit then ends it; either way it is
    // refused. Waits until both transfers hold every byte sent and the
    // server has closed, and lets the time limit pass when the download is
    // still under way.
    void DownloadCutChunked(const Answer& answer, qint64 sentBytes) {
        messages.clear();
        server.SetAnswer(FirmwarePath(), answer);
        ASSERT_EQ(engine->DownloadFirmware(kConfigId, 0), 0);
        ASSERT_TRUE(SpinUntil([&] {
            // Either transfer may be the one left open.
            const bool firstHasAll =
                (engine->downloader.currentId() == 0 && !engine->downloader.hasPendingRequests()) ||
                engine->downloader.bytesAvailable() == sentBytes;
            return !engine->busy || (firstHasAll && server.OpenCount() == 0 &&
                                     engine->downloadedImage.Count() == sentBytes);
        }));
        if (engine->busy) {
            clock.sleepMs(QCDevice::kDownloadTimeLimitMs);
            engine->CheckDownloadTime();
        }
        ASSERT_TRUE(SpinUntilIdle());
    }

    QString LogSince(int at) { return LogText().mid(at); }

    // Refused as an image that is not whole: the one box, the one status
    // since codesBefore codes were recorded, no step woken, not busy.
    void ExpectRefused(size_t codesBefore) {
        EXPECT_EQ(messages, std::vector<Message>{kNotFound});
        const std::vector<int> codes = recorder.Codes();
        EXPECT_EQ(std::vector<int>(codes.begin() + codesBefore, codes.end()),
                  std::vector<int>{StatusFirmwareFailed});
        EXPECT_TRUE(recorder.Steps().empty()) << "no update step may be woken";
        EXPECT_FALSE(engine->busy);
    }
};

// Each of these reached the firmware step as a whole image before; now each
// fails as transfers of different sizes fail, and no step is woken.
TEST_F(DownloadLengthTest, AnImageWhoseLengthIsNotConfirmedNeverReachesAStep) {
    struct Case {
        const char* what;
        Answer answer;
        // The reason the device log gives; null where a transfer error of
        // Qt Network already ends the download.
        const char* note;
    };
    const Case cases[] = {
        {"cut off without a length", CutWithoutLength(),
         "the answer has no length: it may have been cut off"},
        {"a negative length", Announced(-5, kCutBytes),
         "the answer's Content-Length is not a length"},
        {"a length with a sign",
         WithHeader(Announced(Answer::kNoLength, kImageBytes), "Content-Length", "+40000"),
         "the answer's Content-Length is not a length"},
        {"two lengths, the body meeting the first",
         WithHeader(Answer::Ok(testhttp::Pattern(kImageBytes)), "Content-Length", "35000"),
         "the answer has Content-Length values that differ"},
        // Qt Network stops at the first length: the transfers deliver its
        // 35,000 bytes of the 40,000 sent, without an error.
        {"two lengths, the first one shorter",
         WithHeader(Announced(kCutBytes, kImageBytes), "Content-Length", "40000"),
         "the answer has Content-Length values that differ"},
        {"a length beside chunked coding",
         [] {
             Answer a = Chunked(kImageBytes, true);
             a.announcedLength = kImageBytes;
             return a;
         }(),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t codesBefore = recorder.Codes().size();
        const int logBefore = LogText().size();
        Download(c.answer);
        ExpectRefused(codesBefore);
        const QString log = LogSince(logBefore);
        if (c.note) {
            EXPECT_TRUE(log.contains(QString("httpDone: %1").arg(c.note))) << log.toStdString();
        }
    }

    SCOPED_TRACE("chunked, cut before its last chunk");
    const size_t codesBefore = recorder.Codes().size();
    DownloadCutChunked(Chunked(kImageBytes, false), kImageBytes);
    ExpectRefused(codesBefore);
}

// A whole answer in a content coding, of both transfers or of one (which GET
// is whose is up to the order they reach the server), is not the image: it
// fails as an unconfirmed length fails, its log line naming the coding.
TEST_F(DownloadLengthTest, AnAnswerInAContentCodingNeverReachesAStep) {
    constexpr qint64 kCodedSize = -1; // what deflate made of the image: not known here
    struct Case {
        const char* what;
        QList<Answer> answers;
        const char* coding; // as the log shows it
        qint64 bytes;       // what each transfer received
    };
    const Case cases[] = {
        {"deflate, whatever was asked", {Deflated()}, "deflate", kCodedSize},
        {"gzip", {Labelled("gzip")}, "gzip", kImageBytes},
        {"GZIP", {Labelled("GZIP")}, "GZIP", kImageBytes},
        {"br", {Labelled("br")}, "br", kImageBytes},
        {"identity, then gzip", {Labelled("identity, gzip")}, "identity, gzip", kImageBytes},
        // The server's text is shown as it came, never read as the line's own
        // placeholders.
        {"a coding that reads like a placeholder", {Labelled("x%1 %2")}, "x%1 %2", kImageBytes},
        {"the first GET's answer only",
         {Labelled("gzip"), Answer::Ok(testhttp::Pattern(kImageBytes))},
         "gzip",
         kImageBytes},
        {"the second GET's answer only",
         {Answer::Ok(testhttp::Pattern(kImageBytes)), Labelled("gzip")},
         "gzip",
         kImageBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t codesBefore = recorder.Codes().size();
        const int logBefore = LogText().size();
        Download(c.answers);
        ExpectRefused(codesBefore);
        const QString log = LogSince(logBefore);
        QString line = QString("httpDone: the answer is encoded (%1): its bytes are not the image "
                               "(status 200, ")
                           .arg(QString::fromLatin1(c.coding));
        if (c.bytes != kCodedSize)
            line += QString("%1 and %1 bytes)\r\n").arg(c.bytes);
        EXPECT_TRUE(log.contains(line)) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String(settings::kFirmwareToken)))
            << "the token is secret";
    }
}

// The lengths that HTTP allows still hand the image over, byte for byte.
TEST_F(DownloadLengthTest, ConfirmedLengthsStillHandTheImageOver) {
    const QByteArray image = testhttp::Pattern(kImageBytes);
    struct Case {
        const char* what;
        Answer answer;
    };
    const Case cases[] = {
        {"one Content-Length", Answer::Ok(image)},
        {"the same Content-Length twice",
         WithHeader(Answer::Ok(image), "Content-Length", QByteArray::number(kImageBytes))},
        {"a whole chunked body", Chunked(kImageBytes, true)},
        {"identity named as the coding", Labelled("identity")},
        {"identity in capitals, with blanks", Labelled(" IDENTITY ")},
    };
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Download(c.answer);
        EXPECT_TRUE(messages.empty());
        ASSERT_TRUE(recorder.WaitForStep(EventFirmwareDownloaded, ++steps));
        EXPECT_EQ(engine->downloadSize, kImageBytes);
        QByteArray copy(kImageBytes, '\0');
        ASSERT_EQ(engine->downloadedImage.Count(), kImageBytes);
        ASSERT_TRUE(engine->downloadedImage.Copy(0, kImageBytes, copy.data()));
        EXPECT_EQ(copy, image);
    }
}

// The BIOS sector form pads a short image with zeros: a cut-off download
// must never get that far, nor a compressed one, whose bytes are no image.
// The drive receives nothing at all.
TEST_F(DownloadLengthTest, ACutOffOrCompressedBiosImageSendsNothingToTheDrive) {
    const simulated::DriveDescription d = testdrives::HxBiosDrive(1, kBiosModel, "KYTSER1");
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    DriveRecord record = KytDrive(1, kBiosModel, "HE2.10", "", "1.0.4.1021");
    record.transport = TransportScsi;
    Publish({record});

    for (const Answer& refused : {CutWithoutLength(), Deflated()}) {
        SCOPED_TRACE(refused.deflateAlways ? "compressed" : "cut off");
        messages.clear();
        server.SetAnswer(ImagePath("release/", "KYT1021.bin"), refused);
        ASSERT_EQ(engine->UpdateBios(0), 0);
        ASSERT_TRUE(SpinUntilIdle());
        EXPECT_EQ(messages, std::vector<Message>{kNotFound});
        EXPECT_TRUE(recorder.Steps().empty());
        EXPECT_FALSE(engine->biosDownloadPending);
        EXPECT_TRUE(drive.requests().empty()) << "the drive was never opened";
    }

    // The same image whole is written: the drive and the request were sound.
    server.SetAnswer(ImagePath("release/", "KYT1021.bin"),
                     Answer::Ok(testhttp::Pattern(kImageBytes)));
    messages.clear();
    ASSERT_EQ(engine->UpdateBios(0), 0);
    ASSERT_TRUE(SpinUntilIdle());
    ASSERT_TRUE(recorder.WaitForStep(EventBiosDownloaded));
    EXPECT_FALSE(drive.requests().empty());
}

} // namespace
