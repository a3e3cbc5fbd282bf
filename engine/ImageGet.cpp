/*
 * Builds the GET for an image and bounds its reply three ways: by buffer size, by announced length
 * and by bytes taken per read.
 */
#include "engine/ImageGet.h"

#include "engine/HttpBodyLength.h"

#include <QNetworkReply>
#include <QUrl>

#include <algorithm>

namespace {

constexpr char kAcceptEncoding[] = "Accept-Encoding";
constexpr char kIdentity[] = "identity";

} // namespace

QNetworkRequest ImageGetRequest(const QUrl& url) {
    QNetworkRequest request(url);
    // Without this, Qt's default policy would apply, which differs between its major versions.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(kAcceptEncoding, kIdentity);
    return request;
}

void BoundReplyBuffer(QNetworkReply& reply) {
    reply.setReadBufferSize(kReplyBufferBytes);
}

bool AnnouncesMoreThan(const QNetworkReply& reply, qint64 maxBytes) {
    return AnnouncedLength(BodyFramingOf(reply)) > maxBytes;
}

QByteArray ReadWithin(QNetworkReply& reply, qint64 room) {
    // A negative room counts as zero, so at least one byte is always asked for and an overrun
    // still shows: room -5 or 0 takes up to 1 byte, room 100 up to 101.
    return reply.read(std::max<qint64>(room, 0) + 1);
}
