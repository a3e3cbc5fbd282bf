// Starting a download with its two clients, filling downloadedImage from the
// reply, and the watchdog that bounds a download in time.
#include "engine/QCDevice.h"

#include "engine/ImageGet.h"
#include "engine/ServerPaths.h"
#include "platform/Clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr int kDownloadWatchIntervalMs = 1000;

} // namespace

QNetworkAccessManager* QCDevice::SetUpDownloadClients() {
    // Only the members declared before networkManager exist at this point.
    downloader.setMaxBodySize(DownloadedImage::kMaxBytes);
    connect(&downloader, &HttpClient::requestFinished, this, &QCDevice::httpReadyReadAll);
    connect(&downloader, &HttpClient::done, this, &QCDevice::httpdone);
    return new QNetworkAccessManager(this);
}

void QCDevice::SetFirmwareServer(const QString& host, uint16_t port) {
    serverHost_ = host;
    serverPort_ = port;
}

QString QCDevice::ServerBase() const {
    return serverpaths::ServerBase(serverHost_, serverPort_);
}

void QCDevice::StartDownload(const QString& url, DownloadKind kind) {
    downloadKind_ = kind;
    downloadUnderWay_ = true;
    downloaderDone_ = false;
    replyFinished_ = false;
    downloadStartedMs_ = platform::clock().nowMs();

    // First client: naming the host and the GET are two requests.
    const QUrl parsed = QUrl::fromUserInput(url);
    downloader.setHost(parsed.host(), static_cast<quint16>(parsed.port(kDefaultHttpPort)));
    downloader.get(parsed.path(QUrl::FullyEncoded));

    // Second client: from now on only this reply feeds downloadedImage.
    ReleaseLastReply();
    downloadedImage.Clear();
    imageOverflow_ = false;
    QNetworkReply* reply = networkManager->get(ImageGetRequest(QUrl(url)));
    BoundReplyBuffer(*reply);
    lastReply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, &downloadContext_,
            [this, reply] { CheckAnnouncedLength(reply); });
    connect(reply, &QNetworkReply::readyRead, &downloadContext_,
            [this, reply] { TakeReplyBytes(reply); });
    connect(reply, &QNetworkReply::finished, &downloadContext_,
            [this, reply] { OnReplyFinished(reply); });

    if (!downloadWatch_.isActive()) {
        downloadWatch_.disconnect(&downloadContext_);
        connect(&downloadWatch_, &QTimer::timeout, &downloadContext_,
                [this] { CheckDownloadTime(); });
        downloadWatch_.start(kDownloadWatchIntervalMs);
    }
}

void QCDevice::ReleaseLastReply() {
    if (!lastReply)
        return;
    QNetworkReply* reply = lastReply;
    lastReply = nullptr;
    reply->disconnect(&downloadContext_);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void QCDevice::TakeReplyBytes(QNetworkReply* reply) {
    // An aborted reply is closed and holds nothing more.
    if (reply != lastReply || imageOverflow_ || !reply->isOpen())
        return;
    // Reading stops at the cap: what lies behind it stays unread.
    const QByteArray bytes =
        ReadWithin(*reply, DownloadedImage::kMaxBytes - downloadedImage.Count());
    if (bytes.isEmpty() || downloadedImage.Append(bytes))
        return;
    StopOversizeReply(reply);
}

void QCDevice::CheckAnnouncedLength(QNetworkReply* reply) {
    if (reply == lastReply && !imageOverflow_ && reply->isOpen() &&
        AnnouncesMoreThan(*reply, DownloadedImage::kMaxBytes))
        StopOversizeReply(reply);
}

void QCDevice::StopOversizeReply(QNetworkReply* reply) {
    imageOverflow_ = true;
    log.Write(QString("Download stopped: the answer is larger than %1 bytes\r\n")
                  .arg(DownloadedImage::kMaxBytes));
    // Ends the reply with an error, by which the download is judged.
    reply->abort();
}

void QCDevice::OnReplyFinished(QNetworkReply* reply) {
    if (reply != lastReply || replyFinished_)
        return;
    TakeReplyBytes(reply);
    replyFinished_ = true;
    if (downloadUnderWay_ && downloaderDone_)
        EndDownload();
}

void QCDevice::CheckDownloadTime() {
    if (!downloadUnderWay_) {
        downloadWatch_.stop();
        return;
    }
    if (platform::clock().nowMs() - downloadStartedMs_ < kDownloadTimeLimitMs)
        return;
    log.Write(QString("Download given up: not ended after %1 seconds\r\n")
                  .arg(kDownloadTimeLimitMs / 1000));
    // Each abort ends its transfer with an error; the download is judged when
    // both have ended.
    if (!downloaderDone_)
        downloader.abort();
    if (downloadUnderWay_ && !replyFinished_ && lastReply)
        lastReply->abort();
}
