// The content coding of an answer, from its Content-Encoding field.
#include "engine/HttpContentCoding.h"

#include <QNetworkReply>

namespace {

constexpr char kContentEncoding[] = "Content-Encoding";
constexpr char kIdentity[] = "identity";
// The value comes from the server: the log shows no more of it than this,
// and nothing but printable ASCII.
constexpr int kMaxShownChars = 40;
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;
constexpr char kUnprintable = '?';

QString Shown(const QByteArray& value) {
    QString shown;
    for (const char c : value.left(kMaxShownChars))
        shown += QChar(c >= kFirstPrintable && c <= kLastPrintable ? c : kUnprintable);
    if (value.size() > kMaxShownChars)
        shown += QStringLiteral("...");
    return shown;
}

} // namespace

ContentCoding CheckContentCoding(bool present, const QByteArray& value) {
    if (!present || value.trimmed().compare(kIdentity, Qt::CaseInsensitive) == 0)
        return {};
    return {true, Shown(value.trimmed())};
}

ContentCoding ContentCodingOf(const QNetworkReply& reply) {
    return CheckContentCoding(reply.hasRawHeader(kContentEncoding),
                              reply.rawHeader(kContentEncoding));
}
