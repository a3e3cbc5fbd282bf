// What both clients of a download share in asking for an image and reading
// the answer: the request itself, and the bounds that keep a runaway answer
// from being read further than its cap.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>

class QNetworkReply;
class QUrl;

// The most bytes a reply holds ahead of the code that takes them: Qt Network
// stops reading the connection while its buffer is full, so no more than
// this is read beyond what was taken.
constexpr qint64 kReplyBufferBytes = 256 * 1024;

// A GET of `url` as both clients send it. A redirect is an answer, not
// followed: the old client followed none, and an image must come from the
// URL asked for. The body is asked for as it stands ("identity"): Qt asks
// for compressed codings unless the request names its own, and drops the
// Content-Length of a body it decoded, by which the body is judged whole.
// Asked so, Qt decodes nothing: a body coded anyway is refused
// (HttpContentCoding.h).
QNetworkRequest ImageGetRequest(const QUrl& url);

// Bounds what `reply` reads ahead (kReplyBufferBytes).
void BoundReplyBuffer(QNetworkReply& reply);

// The answer's Content-Length announces more than maxBytes: it is given up
// before its body is read.
bool AnnouncesMoreThan(const QNetworkReply& reply, qint64 maxBytes);

// What the reply holds, but no more than room + 1 bytes: one byte past room
// tells that the body passes its cap, and the rest is not taken.
QByteArray ReadWithin(QNetworkReply& reply, qint64 room);
