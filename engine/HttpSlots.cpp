// The first client's two slots, and the end of a download: its judgement,
// the hand-over to the update step, or giving it up.
#include "engine/QCDevice.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void QCDevice::httpReadyReadAll() {
    log.Write(QString("httpReadyReadAll: %1\r\n").arg(static_cast<int>(downloader.error())));
    // Only counted: the image itself comes from the reply.
    downloadSize = downloader.readAll().size();
    log.Write(QString("httpReadyReadAll filzeSize=%1\r\n").arg(downloadSize.load()));
}

void QCDevice::httpdone() {
    if (!downloadUnderWay_ || downloaderDone_)
        return;
    downloaderDone_ = true;
    // Judged once the reply has ended too: only then are its status, its
    // error and the bytes it delivered known.
    if (replyFinished_)
        EndDownload();
}

void QCDevice::EndDownload() {
    downloadUnderWay_ = false;
    downloadWatch_.stop();

    DownloadOutcome outcome;
    outcome.httpError = static_cast<int>(downloader.error());
    outcome.replyError = lastReply ? static_cast<int>(lastReply->error()) : 0;
    log.Write(QString("httpDone: httpError=%1 replyError=%2\r\n")
                  .arg(outcome.httpError)
                  .arg(outcome.replyError));
    const QVariant status =
        lastReply ? lastReply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    outcome.httpStatus = status.isValid() ? status.toInt() : 0;
    outcome.downloadSize = downloadSize;
    outcome.imageBytes = downloadedImage.Count();
    outcome.imageLength = lastReply ? CheckBodyLength(BodyFramingOf(*lastReply), outcome.imageBytes)
                                    : BodyLength::Unannounced;
    outcome.sizeLength = downloader.bodyLength();
    if (lastReply)
        outcome.imageCoding = ContentCodingOf(*lastReply);
    outcome.sizeCoding = downloader.contentCoding();

    const DownloadJudgement judgement = JudgeDownload(outcome);
    if (judgement.verdict == DownloadVerdict::HandOver) {
        // Routed by the request that started the download, not by whatever
        // drive the dialog has selected by now.
        busy = true;
        SetEvent(events[DownloadedEventFor(downloadKind_, biosDownloadPending)]);
        return;
    }
    if (!judgement.note.isNull())
        // In one pass: a note may quote the server, whose text is no
        // placeholder of this line.
        log.Write(QString("httpDone: %1 (status %2, %3 and %4 bytes)\r\n")
                      .arg(judgement.note, QString::number(outcome.httpStatus),
                           QString::number(outcome.downloadSize),
                           QString::number(outcome.imageBytes)));
    emit infoMessage("HTTP", VerdictMessage(judgement.verdict));
    SendStatus(StatusFirmwareFailed);
    // Given up: the request of this download had set both.
    busy = false;
    biosDownloadPending = false;
}
