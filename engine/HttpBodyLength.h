// Whether an HTTP answer's body is known to be whole. A body counts only when
// its length was announced and met: a Content-Length that is one
// non-negative decimal number (repeated identical values are allowed, as
// HTTP allows them) equal to the bytes received, or a chunked body, whose
// last chunk marks its end. A body that simply ended with the connection
// may have been cut off anywhere, so it is not whole.
//
// The check takes the header fields as Qt Network hands them over: a field
// that came more than once is one value, its values joined by ", ".
#pragma once

#include <QByteArray>

#include <cstdint>

class QNetworkReply;

enum class BodyLength {
    Confirmed,       // the announced length was met, or the chunked body ended
    Unannounced,     // no Content-Length and no chunked coding
    Invalid,         // Content-Length is not a non-negative decimal number
    Conflicting,     // Content-Length values that differ
    Unmet,           // Content-Length differs from the bytes received
    UnknownCoding,   // a transfer coding other than chunked alone
    LengthAndCoding, // Content-Length beside a transfer coding: ambiguous
};

// The fields that frame an answer's body, as received.
struct BodyFraming {
    bool hasContentLength = false;
    QByteArray contentLength;
    bool hasTransferEncoding = false;
    QByteArray transferEncoding;
};

// Judges a body of `received` bytes that its transfer delivered without error
// (a chunked body cut short is a transfer error, judged before this).
BodyLength CheckBodyLength(const BodyFraming& framing, int64_t received);

// The body length that the framing announces: a Content-Length of one
// valid length and no transfer coding beside it; -1 for any other framing.
int64_t AnnouncedLength(const BodyFraming& framing);

// The framing fields of a reply.
BodyFraming BodyFramingOf(const QNetworkReply& reply);

// Why a body is not whole, for the device log (null for Confirmed).
const char* BodyLengthNote(BodyLength length);
