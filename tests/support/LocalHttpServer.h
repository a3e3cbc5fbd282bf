// A small HTTP server for tests, in the test's own process and thread: it
// listens on 127.0.0.1 only, on a port the system picks, and ends with the
// object. Each path has its answer: any status, a body given or generated,
// a Content-Length that lies or is missing, a chunked body (whole or cut
// before its last chunk), extra header fields, a body that stops at a point until the test
// lets it go on, a body coded only for a client that asks for it or always, or a
// connection dropped without an answer. It records the paths and header
// fields of the GETs it received.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testhttp {

struct Answer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    // >= 0: the body is this many bytes, streamed instead: Pattern()'s first
    // 64 KiB over and over (cheap to make, so it can be large).
    qint64 generatedBytes = -1;
    // kBodyLength: the body's own length; kNoLength: no Content-Length (the
    // body ends with the connection); any other value is announced as it is.
    qint64 announcedLength = kBodyLength;
    // >= 0: after this many body bytes the answer waits for ReleaseHeld().
    qint64 holdAfter = -1;
    // Sent after the Content-Length, in order (a second Content-Length too).
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body goes out in chunked coding with "Transfer-Encoding: chunked";
    // a Content-Length is then sent only when announcedLength is given.
    bool chunked = false;
    // Chunked: the connection is closed before the last (empty) chunk.
    bool chunkedUnfinished = false;
    // The connection is closed as soon as the request has arrived.
    bool dropWithoutAnswer = false;
    // As a compressing server or proxy does: to a request whose
    // Accept-Encoding lists deflate, the body goes out deflate-coded, with
    // "Content-Encoding: deflate" and the coded bytes' Content-Length; to
    // any other request, as it is. (A given body only.)
    bool deflateWhenAsked = false;
    // As a server or proxy that compresses regardless: the body goes out
    // deflate-coded as above whatever the request's Accept-Encoding says.
    bool deflateAlways = false;

    static constexpr qint64 kBodyLength = -2;
    static constexpr qint64 kNoLength = -1;

    static Answer Ok(const QByteArray& body);
    static Answer Status(int status, const QByteArray& reason, const QByteArray& body = {});
};

// Bytes that are not all alike, so a shifted or mixed copy shows.
QByteArray Pattern(qint64 size);

class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    bool IsListening() const;
    quint16 Port() const;

    // Every GET of path gets answer; SetAnswers gives each GET the next one
    // of the list, the last one repeating. Other paths get 404.
    void SetAnswer(const QString& path, const Answer& answer);
    void SetAnswers(const QString& path, const QList<Answer>& answers);

    QStringList Requests() const { return requests_; }
    // The values of header field `name` (letter case ignored) in the
    // request-th GET received, in order: empty when it had none.
    QList<QByteArray> FieldValues(int request, const QByteArray& name) const;
    int RequestCount(const QString& path) const { return requests_.count(path); }
    // Answers waiting at their hold point.
    int HeldCount() const;
    // Connections not yet closed.
    int OpenCount() const { return static_cast<int>(connections_.size()); }
    // Lets every held answer go on to its end.
    Q_INVOKABLE void ReleaseHeld();

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray request;
        bool answering = false;
        Answer answer;
        qint64 bodySize = 0;
        qint64 sent = 0;
        bool held = false;
        bool lastChunkSent = false;
    };

    void accept();
    void readRequest(QTcpSocket* socket);
    using Fields = QList<QPair<QByteArray, QByteArray>>;
    void startAnswer(Connection& connection, const QString& path, const Fields& fields);
    void pump(Connection& connection);
    Answer answerFor(const QString& path);

    QTcpServer* server_;
    QHash<QTcpSocket*, Connection> connections_;
    QHash<QString, QList<Answer>> answers_;
    QHash<QString, int> served_;
    QStringList requests_;
    QList<Fields> requestFields_;
};

// Runs the event loop until done() is true or guardMs of real time passed
// (a guard against a hang, not a timing); true when done() became true.
bool SpinUntil(const std::function<bool()>& done, int guardMs = 30000);

// A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
quint16 UnusedPort();

} // namespace testhttp
