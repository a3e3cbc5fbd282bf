// The HTTP client that stands where QHttp stood, against a real server on
// 127.0.0.1: host and GET as two requests with their signals, the received
// body, QHttp's error numbers for the ways a transfer fails, no redirects
// followed, and the body limit.
#include "engine/HttpClient.h"
#include "tests/support/LocalHttpServer.h"

#include <QNetworkReply>
#include <gtest/gtest.h>

using testhttp::Answer;
using testhttp::LocalHttpServer;
using testhttp::SpinUntil;

namespace {

// Every signal of the client, in order, with what readAll gave at each
// requestFinished (as the engine's slot reads it there).
struct SignalLog {
    QStringList events;
    // One entry per requestFinished, so entry 0 belongs to setHost and entry 1 to the GET.
    QList<QByteArray> bodies;
    QList<int> errors;
    // Fetch waits for this to leave zero, so a test that fetches again must first assign a new
    // SignalLog. With an old count the wait would end at once, before the new requests had run.
    int dones = 0;
    bool lastDoneError = false;
};

// Drives one client against one server. The signal handlers write into log, Fetch runs a host and
// GET pair to its end, and the tests then compare log with the state the client still reports.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsListening());
        QObject::connect(&client, &HttpClient::requestStarted,
                         [this](int id) { log.events << QString("started %1").arg(id - idBase); });
        QObject::connect(&client, &HttpClient::requestFinished, [this](int id, bool error) {
            log.events << QString("finished %1 %2").arg(id - idBase).arg(error ? "error" : "ok");
            // Reading here empties the client's buffer, so a test takes the body from log.bodies
            // and finds nothing left in the client afterwards.
            log.bodies << client.readAll();
            log.errors << client.error();
        });
        QObject::connect(&client, &HttpClient::done, [this](bool error) {
            log.events << QString("done %1").arg(error ? "error" : "ok");
            ++log.dones;
            log.lastDoneError = error;
        });
    }

    // setHost and get, as a download does; runs until done. The events
    // number the two requests 1 and 2.
    void Fetch(const QString& path, quint16 port = 0) {
        // Port 0 stands for the test server's own port; a test passes another one to reach a port
        // where nothing answers.
        const int hostId = client.setHost("127.0.0.1", port ? port : server.Port());
        EXPECT_EQ(client.get(path), hostId + 1);
        // The host request becomes 1 and the GET 2 however often the client was used: on a second
        // Fetch the ids 3 and 4 give a base of 2. Setting the base after both calls is early
        // enough only because no signal is emitted inside them, which the next line checks.
        idBase = hostId - 1;
        EXPECT_TRUE(log.events.isEmpty()) << "requests run from the event loop, not in the call";
        // A fatal failure here returns from Fetch alone; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(SpinUntil([this] { return log.dones > 0; }));
    }

    LocalHttpServer server;
    HttpClient client;
    SignalLog log;
    // Stays 0 in tests that call setHost and get directly, so their events show the client's raw
    // ids, which start at 1.
    int idBase = 0; // ids count up over the client's life
};

TEST_F(HttpClientTest, HostAndGetAreTwoRequestsEachWithItsSignals) {
    const QByteArray image = testhttp::Pattern(40000);
    server.SetAnswer("/support/x.bin", Answer::Ok(image));
    Fetch("/support/x.bin");

    EXPECT_EQ(log.events,
              QStringList({"started 1", "finished 1 ok", "started 2", "finished 2 ok", "done ok"}));
    ASSERT_EQ(log.bodies.size(), 2);
    EXPECT_TRUE(log.bodies[0].isEmpty()) << "naming the host receives nothing";
    EXPECT_EQ(log.bodies[1], image);
    EXPECT_EQ(client.error(), HttpClient::NoError);
    EXPECT_EQ(client.statusCode(), 200);
    // One path for two requests: setting the host sends nothing to the server.
    EXPECT_EQ(server.Requests(), QStringList({"/support/x.bin"}));
    EXPECT_TRUE(client.readAll().isEmpty()) << "the body is handed out once";
}

// The client's error tells only how the transfer went. A caller has to look at statusCode as well,
// or it would take the bytes of an error page for the file it asked for.
TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerNotATransferError) {
    struct Case {
        int status;
        const char* reason;
    };
    for (const Case& c : {Case{404, "Not Found"}, Case{500, "Internal Server Error"},
                          Case{403, "Forbidden"}, Case{503, "Service Unavailable"}}) {
        SCOPED_TRACE(c.status);
        log = SignalLog{};
        const QByteArray page(50000, 'e');
        server.SetAnswer("/f", Answer::Status(c.status, c.reason, page));
        Fetch("/f");
        EXPECT_EQ(client.error(), HttpClient::NoError);
        EXPECT_FALSE(log.lastDoneError);
        EXPECT_EQ(client.statusCode(), c.status);
        ASSERT_EQ(log.bodies.size(), 2);
        EXPECT_EQ(log.bodies[1], page) << "the error page is the received data";
    }
}

TEST_F(HttpClientTest, ARedirectIsNotFollowed) {
    Answer redirect = Answer::Status(302, "Found", "moved");
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere.bin")));
    server.SetAnswer("/f", redirect);
    // The target exists and would answer 200 with 40000 bytes, so following the redirect would
    // change the status, the body and the list of requests checked below.
    server.SetAnswer("/elsewhere.bin", Answer::Ok(testhttp::Pattern(40000)));
    Fetch("/f");
    EXPECT_EQ(client.error(), HttpClient::NoError);
    EXPECT_EQ(client.statusCode(), 302);
    EXPECT_EQ(log.bodies.value(1), QByteArray("moved"));
    EXPECT_EQ(server.Requests(), QStringList({"/f"}));
}

// How a transfer fails, in the numbers the device log shows (Qt 4's QHttp).
TEST_F(HttpClientTest, FailedTransfersEndWithQHttpErrorNumbers) {
    Answer shortBody = Answer::Ok(testhttp::Pattern(20000));
    // Twice what is sent: the connection ends at 20000 of 40000 bytes, which is told apart from a
    // close before any answer.
    shortBody.announcedLength = 40000;
    server.SetAnswer("/short", shortBody);
    Answer dropped;
    dropped.dropWithoutAnswer = true;
    server.SetAnswer("/dropped", dropped);

    struct Case {
        const char* path;
        bool refused;
        HttpClient::Error expected;
        // Compared beside the enumerator, so that renumbering the enum fails here even though the
        // names still match.
        int number;
    };
    const Case cases[] = {
        {"/short", false, HttpClient::WrongContentLength, 6},
        {"/dropped", false, HttpClient::UnexpectedClose, 4},
        {"/any", true, HttpClient::ConnectionRefused, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log = SignalLog{};
        // The refused case goes to an unused port, so its path never reaches the server.
        Fetch(c.path, c.refused ? testhttp::UnusedPort() : 0);
        EXPECT_EQ(client.error(), c.expected);
        EXPECT_EQ(static_cast<int>(client.error()), c.number);
        // The host request finishes without error even when the port refuses, since the connection
        // is first tried by the GET.
        EXPECT_EQ(log.events, QStringList({"started 1", "finished 1 ok", "started 2",
                                           "finished 2 error", "done error"}));
        EXPECT_TRUE(log.lastDoneError);
    }
}

// Whether the body a GET received is known to be whole, beside its error.
TEST_F(HttpClientTest, TheBodyLengthTellsWhetherTheBodyIsWhole) {
    Answer noLength = Answer::Ok(testhttp::Pattern(35000));
    noLength.announcedLength = Answer::kNoLength;
    Answer negative = Answer::Ok(testhttp::Pattern(35000));
    negative.announcedLength = -5;
    Answer conflicting = Answer::Ok(testhttp::Pattern(40000));
    // Goes out beside the length of the body itself, so the answer carries both 40000 and 35000.
    conflicting.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("35000")));
    Answer chunked = Answer::Ok(testhttp::Pattern(40000));
    // Confirmed without a Content-Length, because the closing chunk marks the end of the body.
    chunked.chunked = true;

    struct Case {
        const char* what;
        Answer answer;
        int received;
        BodyLength expected;
    };
    const Case cases[] = {
        {"a length met", Answer::Ok(testhttp::Pattern(40000)), 40000, BodyLength::Confirmed},
        {"no length", noLength, 35000, BodyLength::Unannounced},
        {"a negative length", negative, 35000, BodyLength::Invalid},
        {"two lengths", conflicting, 40000, BodyLength::Conflicting},
        {"chunked", chunked, 40000, BodyLength::Confirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = SignalLog{};
        server.SetAnswer("/f", c.answer);
        Fetch("/f");
        // Holds for the unannounced, invalid and conflicting lengths too, so a caller that checks
        // only error() would accept a body that may be cut off.
        EXPECT_EQ(client.error(), HttpClient::NoError) << "not a transfer error";
        ASSERT_EQ(log.bodies.size(), 2);
        EXPECT_EQ(log.bodies[1].size(), c.received);
        EXPECT_EQ(client.bodyLength(), c.expected);
    }
}

// A body coded by a server that compresses regardless arrives coded, whole
// and without error: the client tells its coding, for the caller to refuse.
TEST_F(HttpClientTest, TheContentCodingOfTheAnswerIsTold) {
    const QByteArray image = testhttp::Pattern(40000);
    Answer deflated = Answer::Ok(image);
    deflated.deflateAlways = true;
    Answer identity = Answer::Ok(image);
    identity.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("identity")));

    struct Case {
        const char* what;
        Answer answer;
        bool encoded;
        // Stays empty for identity as for no header at all, since neither changes the bytes.
        QString shown;
    };
    const Case cases[] = {
        {"deflate", deflated, true, "deflate"},
        {"none named", Answer::Ok(image), false, ""},
        {"identity named", identity, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = SignalLog{};
        server.SetAnswer("/f", c.answer);
        Fetch("/f");
        EXPECT_EQ(client.error(), HttpClient::NoError);
        // The length confirms the bytes as sent, coded or not. Confirmed therefore does not make
        // the body the image, and contentCoding has to be checked beside it.
        EXPECT_EQ(client.bodyLength(), BodyLength::Confirmed);
        ASSERT_EQ(log.bodies.size(), 2);
        EXPECT_EQ(log.bodies[1] == image, !c.encoded) << "a coded body is not decoded";
        EXPECT_EQ(client.contentCoding().encoded, c.encoded);
        EXPECT_EQ(client.contentCoding().shown, c.shown);
    }
}

TEST_F(HttpClientTest, ABodyBeyondTheLimitEndsTheGetAborted) {
    Answer huge;
    huge.generatedBytes = 8 * 1024 * 1024;
    server.SetAnswer("/huge", huge);
    // An eighth of the 8 MiB the server generates, so the limit is passed long before the answer
    // could end.
    client.setMaxBodySize(1024 * 1024);
    Fetch("/huge");
    EXPECT_EQ(client.error(), HttpClient::Aborted);
    EXPECT_TRUE(log.lastDoneError);
    // Only an upper bound: how much had arrived when the GET was ended depends on how the data was
    // delivered.
    EXPECT_LE(log.bodies.value(1).size(), 1024 * 1024);
}

TEST_F(HttpClientTest, AbortEndsTheRequestUnderWayAndDropsThePendingOnes) {
    Answer held = Answer::Ok(testhttp::Pattern(40000));
    held.holdAfter = 1000;
    server.SetAnswer("/held", held);
    // Fetch is not used, as it would wait for a done that the held answer keeps back.
    client.setHost("127.0.0.1", server.Port());
    client.get("/held");
    client.get("/never");
    // Waits until the server holds the answer, so that abort meets a GET under way and not one
    // still queued.
    ASSERT_TRUE(SpinUntil([this] { return server.HeldCount() == 1; }));
    client.abort();
    // Compared with no event loop in between, so abort emits these signals before it returns. The
    // third request leaves no event, neither started nor finished.
    EXPECT_EQ(log.events, QStringList({"started 1", "finished 1 ok", "started 2",
                                       "finished 2 error", "done error"}));
    EXPECT_EQ(client.error(), HttpClient::Aborted);
    EXPECT_FALSE(client.hasPendingRequests());
    // Lets the server send the rest, which must not bring a second done or start the dropped GET.
    server.ReleaseHeld();
    SpinUntil([] { return false; }, 50); // nothing more may arrive
    EXPECT_EQ(log.dones, 1);
    EXPECT_EQ(server.Requests(), QStringList({"/held"}));
}

TEST_F(HttpClientTest, AbortBeforeTheEventLoopRanStillEndsWithDone) {
    client.setHost("127.0.0.1", server.Port());
    client.get("/f");
    client.abort();
    // The host request finishes with an error without ever having started, and the GET behind it
    // is dropped without a signal.
    EXPECT_EQ(log.events, QStringList({"finished 1 error", "done error"}));
    // Gives any start still queued in the event loop its chance to run; it must find nothing to
    // do.
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(log.dones, 1);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// The mapping by itself, for the errors a local server cannot easily make.
TEST(HttpErrorOfReplyTest, MapsQtNetworkErrorsOntoQHttpNumbers) {
    struct Case {
        QNetworkReply::NetworkError reply;
        // Decides what an error status means: ContentNotFoundError with an answer is NoError,
        // without one UnknownError. AuthenticationRequiredError remains an error even when
        // answered.
        bool answered;
        // -1 where no length was announced. A close by the server after 40 bytes is
        // WrongContentLength if 100 were announced, but UnexpectedClose with -1, as there is no
        // length to fall short of.
        qint64 announced;
        qint64 received;
        HttpClient::Error expected;
    };
    const Case cases[] = {
        {QNetworkReply::NoError, true, 100, 100, HttpClient::NoError},
        {QNetworkReply::HostNotFoundError, false, -1, 0, HttpClient::HostNotFound},
        {QNetworkReply::ConnectionRefusedError, false, -1, 0, HttpClient::ConnectionRefused},
        {QNetworkReply::RemoteHostClosedError, false, -1, 0, HttpClient::UnexpectedClose},
        {QNetworkReply::RemoteHostClosedError, true, 100, 40, HttpClient::WrongContentLength},
        {QNetworkReply::RemoteHostClosedError, true, -1, 40, HttpClient::UnexpectedClose},
        {QNetworkReply::OperationCanceledError, false, -1, 0, HttpClient::Aborted},
        {QNetworkReply::ProtocolFailure, false, -1, 0, HttpClient::InvalidResponseHeader},
        {QNetworkReply::AuthenticationRequiredError, true, 10, 10,
         HttpClient::AuthenticationRequiredError},
        {QNetworkReply::ProxyAuthenticationRequiredError, false, -1, 0,
         HttpClient::ProxyAuthenticationRequiredError},
        {QNetworkReply::ContentNotFoundError, true, 10, 10, HttpClient::NoError},
        {QNetworkReply::InternalServerError, true, 10, 10, HttpClient::NoError},
        {QNetworkReply::ContentNotFoundError, false, -1, 0, HttpClient::UnknownError},
        {QNetworkReply::TimeoutError, false, -1, 0, HttpClient::UnknownError},
        {QNetworkReply::SslHandshakeFailedError, false, -1, 0, HttpClient::UnknownError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reply));
        EXPECT_EQ(HttpErrorOfReply(c.reply, c.answered, c.announced, c.received), c.expected);
    }
}

} // namespace
