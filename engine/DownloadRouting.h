// How a finished download is judged, and which update step takes its image.
// Pure functions: the slot that ends a download gathers the facts and acts.
#pragma once

#include "engine/HttpBodyLength.h"
#include "engine/HttpContentCoding.h"

#include <QString>

#include <cstdint>

// What started a download: decides the step that takes the image.
enum class DownloadKind { Firmware, Zentria, Bios };

// The facts of a download once both of its transfers have ended.
struct DownloadOutcome {
    int httpStatus = 0;       // of the reply; 0 when it had none
    int httpError = 0;        // the first client's error (QHttp numbers)
    int replyError = 0;       // the reply's QNetworkReply::NetworkError
    int64_t downloadSize = 0; // what the first client received
    int64_t imageBytes = 0;   // what the reply put into downloadedImage
    // Whether each transfer's body is known to be whole: the reply's, which
    // is the image, and the first client's, which is counted.
    BodyLength imageLength = BodyLength::Confirmed;
    BodyLength sizeLength = BodyLength::Confirmed;
    // The content coding of each transfer's answer, in the same order.
    ContentCoding imageCoding{};
    ContentCoding sizeCoding{};
};

enum class DownloadVerdict {
    HandOver,         // wake the update step
    FileDoesNotExist, // "Download failed: Firmware file does not exist."
    FileNotFound,     // "Download failed: Firmware file not found!"
};

struct DownloadJudgement {
    DownloadVerdict verdict = DownloadVerdict::HandOver;
    // For the outcomes beyond the old client's checks: why, for the device
    // log (null for the others, which the log line of the errors explains).
    QString note;
};

// The smallest image a download may hand over.
constexpr int64_t kMinimumImageBytes = 32768;

DownloadJudgement JudgeDownload(const DownloadOutcome& outcome);

// The message text of a failed verdict (null for HandOver).
const char* VerdictMessage(DownloadVerdict verdict);

// The WorkerEvent of the step that takes the image: a pending BIOS update
// first, then the kind of request that started the download.
int DownloadedEventFor(DownloadKind kind, bool biosDownloadPending);
