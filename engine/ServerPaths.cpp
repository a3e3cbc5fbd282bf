// The firmware server's URL layout.
#include "engine/ServerPaths.h"

#include "settings/Settings.h"

#include <QUrl>

namespace serverpaths {

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr char kFirmwarePath[] = "/support/firmware/";

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing. Characters in keep
// stay as they are.
QString Encoded(const QString& part, const QByteArray& keep) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part, keep));
}

} // namespace

QString ServerBase(const QString& host, uint16_t port) {
    QString base = QStringLiteral("http://") + host;
    if (port != kDefaultHttpPort)
        base += ':' + QString::number(port);
    return base + QLatin1String(kFirmwarePath) + QLatin1String(settings::kFirmwareToken) + '/';
}

// A folder "a?b/" becomes "a%3Fb/", while a name "x/y" becomes "x%2Fy" and so cannot step into
// another folder. The base is joined unencoded and must already end in "/".
QString DownloadUrl(const QString& base, const QString& folder, const QString& name) {
    return base + Encoded(folder, "/") + Encoded(name, QByteArray());
}

QString TypedFolder(const QString& typed) {
    return typed + '/';
}

} // namespace serverpaths
