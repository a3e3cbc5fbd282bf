// Whether an HTTP answer's body is the resource's own bytes. Both GETs of a
// download ask for no content coding (ImageGet.h), which also keeps Qt
// Network from decoding one; so a body that a server or proxy coded anyway
// (gzip, deflate, br, ...) arrives coded, with a Content-Length that it
// meets. Such bytes are not the image: the answer is refused, not decoded.
#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

struct ContentCoding {
    // A Content-Encoding field came and names anything but "identity" alone
    // (letter case and surrounding blanks aside): a list, an empty value and
    // an unknown coding included.
    bool encoded = false;
    // The field's value for the device log: printable ASCII, shortened.
    QString shown;
};

// Judges a Content-Encoding field as received (present: it came at all).
ContentCoding CheckContentCoding(bool present, const QByteArray& value);

// The content coding of a reply's answer.
ContentCoding ContentCodingOf(const QNetworkReply& reply);
