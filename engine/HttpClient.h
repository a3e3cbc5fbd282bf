// A small HTTP client in the shape of Qt 4's QHttp, on Qt Network: setHost
// and get are requests of their own, queued and run one after the other when
// control returns to the event loop. Each ends with requestFinished(id,
// error), the last one pending also with done(error). The body that a GET
// received is kept for readAll.
//
// As QHttp did, an HTTP answer of any status is a finished request without
// error: judging the status is the caller's business (statusCode). Errors are
// about the transfer, numbered as QHttp numbered them. Redirects are not
// followed: a redirect is an answer like any other. A GET asks for the body
// as it stands (ImageGet.h), so that its length can be checked.
//
// GUI thread only, like the network objects it uses.
#pragma once

#include "engine/HttpBodyLength.h"
#include "engine/HttpContentCoding.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class HttpClient : public QObject {
    Q_OBJECT

public:
    // Qt 4's QHttp::Error, with its numbers: the device log reads them.
    enum Error {
        NoError = 0,
        UnknownError = 1,
        HostNotFound = 2,
        ConnectionRefused = 3,
        UnexpectedClose = 4,
        InvalidResponseHeader = 5,
        WrongContentLength = 6,
        Aborted = 7,
        AuthenticationRequiredError = 8,
        ProxyAuthenticationRequiredError = 9,
    };

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Queues the request; returns its id (ids count up from 1).
    int setHost(const QString& hostName, quint16 port = 80);
    int get(const QString& path);

    // Ends the request under way with Aborted (requestFinished(id, true),
    // done(true)) and drops the pending ones. Nothing happens when idle.
    void abort();

    // The body received by the current or last GET, handed out once.
    QByteArray readAll();
    qint64 bytesAvailable() const { return body_.size(); }

    Error error() const { return error_; }
    QString errorString() const { return errorString_; }
    // The HTTP status of the last GET's answer; 0 when none arrived.
    int statusCode() const { return statusCode_; }
    // Whether the last GET's body is known to be whole (HttpBodyLength.h),
    // judged from its framing alone: a chunked body cut short is told by
    // error(). Unannounced until a GET has ended.
    BodyLength bodyLength() const { return bodyLength_; }
    // The content coding of the last GET's answer (HttpContentCoding.h):
    // none until a GET has ended.
    ContentCoding contentCoding() const { return contentCoding_; }
    int currentId() const { return current_.id; }
    bool hasPendingRequests() const { return !pending_.isEmpty(); }

    // A GET whose body grows beyond this many bytes, or whose Content-Length
    // announces more, is ended with Aborted and read no further, so a runaway
    // answer cannot take all memory. 0: no limit (the default).
    void setMaxBodySize(qint64 bytes) { maxBodySize_ = bytes; }

signals:
    void requestStarted(int id);
    void requestFinished(int id, bool error);
    void done(bool error);

private:
    enum class Kind { None, SetHost, Get };
    struct Request {
        int id = 0;
        Kind kind = Kind::None;
        QString host;
        quint16 port = 80;
        QString path;
    };

    int enqueue(Request request);
    void scheduleNext();
    void startNext();
    void startGet();
    void takeBytes();
    void checkAnnouncedLength();
    void refuseBody();
    void replyFinished();
    void finish(Error error, const QString& text);
    void dropReply(bool abortTransfer);

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QList<Request> pending_;
    Request current_;
    bool startScheduled_ = false;
    int lastId_ = 0;
    QString host_;
    quint16 port_ = 80;
    QByteArray body_;
    qint64 maxBodySize_ = 0;
    bool bodyTooLarge_ = false;
    Error error_ = NoError;
    QString errorString_;
    int statusCode_ = 0;
    BodyLength bodyLength_ = BodyLength::Unannounced;
    ContentCoding contentCoding_;
};

// The QHttp error that stands for how a reply of Qt Network ended. received
// counts the body bytes that arrived; announced is the Content-Length of the
// answer, -1 when it had none.
HttpClient::Error HttpErrorOfReply(int networkError, bool answered, qint64 announced,
                                   qint64 received);
