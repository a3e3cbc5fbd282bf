// The framing of an answer's body: Content-Length or chunked coding.
#include "engine/HttpBodyLength.h"

#include <QList>
#include <QNetworkReply>

namespace {

constexpr char kContentLength[] = "Content-Length";
constexpr char kTransferEncoding[] = "Transfer-Encoding";
constexpr char kChunked[] = "chunked";
// Qt Network joins the values of a repeated field with ", ".
constexpr char kValueSeparator = ',';
// The most digits taken: every 18-digit number fits in an int64.
constexpr int kMaxLengthDigits = 18;

struct Note {
    BodyLength length;
    const char* text;
};
constexpr Note kNotes[] = {
    {BodyLength::Unannounced, "the answer has no length: it may have been cut off"},
    {BodyLength::Invalid, "the answer's Content-Length is not a length"},
    {BodyLength::Conflicting, "the answer has Content-Length values that differ"},
    {BodyLength::Unmet, "the answer's Content-Length differs from what arrived"},
    {BodyLength::UnknownCoding, "the answer has a transfer coding other than chunked"},
    {BodyLength::LengthAndCoding, "the answer has both a Content-Length and a transfer coding"},
};

// Optional white space around a field value or a list element.
QByteArray TrimmedOws(const QByteArray& text) {
    int begin = 0;
    int end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.mid(begin, end - begin);
}

// 1*DIGIT, within range; -1 for anything else (a sign, blanks, hex, empty).
int64_t DecimalLength(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMaxLengthDigits)
        return -1;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The one length that the values of a Content-Length field announce, or
// (length -1) why they announce none.
struct Announced {
    int64_t length;
    BodyLength problem; // Invalid or Conflicting when length is -1
};

Announced ParseContentLength(const QByteArray& field) {
    int64_t announced = -1;
    const QList<QByteArray> values = field.split(kValueSeparator);
    for (const QByteArray& value : values) {
        const int64_t length = DecimalLength(TrimmedOws(value));
        if (length < 0)
            return {-1, BodyLength::Invalid};
        if (announced >= 0 && length != announced)
            return {-1, BodyLength::Conflicting};
        announced = length;
    }
    return {announced, BodyLength::Confirmed};
}

} // namespace

BodyLength CheckBodyLength(const BodyFraming& framing, int64_t received) {
    if (framing.hasTransferEncoding) {
        if (framing.hasContentLength)
            return BodyLength::LengthAndCoding;
        // Only chunked by itself: any other coding changes the bytes, and
        // chunked must be the last coding for the body to end by itself.
        if (TrimmedOws(framing.transferEncoding).compare(kChunked, Qt::CaseInsensitive) != 0)
            return BodyLength::UnknownCoding;
        return BodyLength::Confirmed;
    }
    if (!framing.hasContentLength)
        return BodyLength::Unannounced;
    const Announced announced = ParseContentLength(framing.contentLength);
    if (announced.length < 0)
        return announced.problem;
    return announced.length == received ? BodyLength::Confirmed : BodyLength::Unmet;
}

int64_t AnnouncedLength(const BodyFraming& framing) {
    if (framing.hasTransferEncoding || !framing.hasContentLength)
        return -1;
    return ParseContentLength(framing.contentLength).length;
}

BodyFraming BodyFramingOf(const QNetworkReply& reply) {
    BodyFraming framing;
    framing.hasContentLength = reply.hasRawHeader(kContentLength);
    framing.contentLength = reply.rawHeader(kContentLength);
    framing.hasTransferEncoding = reply.hasRawHeader(kTransferEncoding);
    framing.transferEncoding = reply.rawHeader(kTransferEncoding);
    return framing;
}

const char* BodyLengthNote(BodyLength length) {
    for (const Note& note : kNotes)
        if (note.length == length)
            return note.text;
    return nullptr;
}
