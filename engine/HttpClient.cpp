// The request queue of HttpClient: one request at a time, each started from
// the event loop, as QHttp ran them.
#include "engine/HttpClient.h"

#include "engine/ImageGet.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    // The reply goes with the manager; it must not call back into a client
    // that is half destroyed.
    dropReply(true);
}

int HttpClient::setHost(const QString& hostName, quint16 port) {
    Request request;
    request.kind = Kind::SetHost;
    request.host = hostName;
    request.port = port;
    return enqueue(request);
}

int HttpClient::get(const QString& path) {
    Request request;
    request.kind = Kind::Get;
    request.path = path;
    return enqueue(request);
}

int HttpClient::enqueue(Request request) {
    request.id = ++lastId_;
    pending_.append(request);
    scheduleNext();
    return request.id;
}

void HttpClient::scheduleNext() {
    if (current_.kind != Kind::None || startScheduled_ || pending_.isEmpty())
        return;
    startScheduled_ = true;
    QMetaObject::invokeMethod(this, &HttpClient::startNext, Qt::QueuedConnection);
}

void HttpClient::startNext() {
    startScheduled_ = false;
    if (current_.kind != Kind::None || pending_.isEmpty())
        return;
    current_ = pending_.takeFirst();
    error_ = NoError;
    errorString_.clear();
    emit requestStarted(current_.id);
    if (current_.kind == Kind::SetHost) {
        // Naming the host sends nothing: the connection is made by the GET.
        host_ = current_.host;
        port_ = current_.port;
        body_.clear();
        finish(NoError, QString());
    } else {
        startGet();
    }
}

void HttpClient::startGet() {
    body_.clear();
    bodyTooLarge_ = false;
    statusCode_ = 0;
    bodyLength_ = BodyLength::Unannounced;
    contentCoding_ = ContentCoding{};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host_);
    url.setPort(port_);
    url.setPath(current_.path, QUrl::TolerantMode);
    reply_ = manager_->get(ImageGetRequest(url));
    BoundReplyBuffer(*reply_);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpClient::checkAnnouncedLength);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpClient::takeBytes);
    connect(reply_, &QNetworkReply::finished, this, &HttpClient::replyFinished);
}

void HttpClient::takeBytes() {
    if (!reply_ || bodyTooLarge_)
        return;
    // With a limit, reading stops there: what lies behind it stays unread.
    const QByteArray bytes =
        maxBodySize_ > 0 ? ReadWithin(*reply_, maxBodySize_ - body_.size()) : reply_->readAll();
    if (maxBodySize_ > 0 && body_.size() + bytes.size() > maxBodySize_) {
        refuseBody();
        return;
    }
    body_.append(bytes);
}

void HttpClient::checkAnnouncedLength() {
    if (reply_ && !bodyTooLarge_ && maxBodySize_ > 0 && AnnouncesMoreThan(*reply_, maxBodySize_))
        refuseBody();
}

void HttpClient::refuseBody() {
    bodyTooLarge_ = true;
    dropReply(true);
    finish(Aborted, QStringLiteral("The answer is larger than %1 bytes").arg(maxBodySize_));
}

void HttpClient::replyFinished() {
    if (!reply_)
        return;
    takeBytes();
    if (!reply_) // the last bytes passed the limit: already finished
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    statusCode_ = status.isValid() ? status.toInt() : 0;
    const bool answered = status.isValid();
    const QByteArray length = reply_->rawHeader("Content-Length");
    bool lengthValid = false;
    const qint64 announced = length.trimmed().toLongLong(&lengthValid);
    const Error error =
        HttpErrorOfReply(reply_->error(), answered, lengthValid ? announced : -1, body_.size());
    bodyLength_ = CheckBodyLength(BodyFramingOf(*reply_), body_.size());
    contentCoding_ = ContentCodingOf(*reply_);
    const QString text = error == NoError ? QString() : reply_->errorString();
    dropReply(false);
    finish(error, text);
}

void HttpClient::abort() {
    if (current_.kind == Kind::None) {
        if (pending_.isEmpty())
            return;
        // Not started yet: it is the one that ends aborted.
        current_ = pending_.takeFirst();
    }
    pending_.clear();
    dropReply(true);
    finish(Aborted, QStringLiteral("Request aborted"));
}

QByteArray HttpClient::readAll() {
    QByteArray bytes;
    bytes.swap(body_);
    return bytes;
}

void HttpClient::dropReply(bool abortTransfer) {
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    if (abortTransfer)
        reply->abort();
    reply->deleteLater();
}

void HttpClient::finish(Error error, const QString& text) {
    const int id = current_.id;
    current_ = Request{};
    error_ = error;
    errorString_ = text;
    const bool failed = error != NoError;
    // A failed request takes the ones queued behind it along, as in QHttp.
    if (failed)
        pending_.clear();
    emit requestFinished(id, failed);
    // A slot of requestFinished may have queued more: then done waits for them.
    if (!pending_.isEmpty())
        scheduleNext();
    else if (current_.kind == Kind::None)
        emit done(failed);
}
