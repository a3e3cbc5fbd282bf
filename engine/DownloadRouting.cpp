// The checks of a finished download, in order, and the routing of its image.
#include "engine/DownloadRouting.h"

#include "engine/WorkerEvent.h"

namespace {

constexpr int kHttpOk = 200;
constexpr int kHttpNotFound = 404;
constexpr char kEncodedNote[] = "the answer is encoded (%1): its bytes are not the image";

struct VerdictRule {
    bool (*applies)(const DownloadOutcome&);
    DownloadVerdict verdict;
    const char* note;
};

// The first rule that applies decides; none: the image is handed over.
const VerdictRule kVerdictRules[] = {
    {[](const DownloadOutcome& o) { return o.httpStatus == kHttpNotFound; },
     DownloadVerdict::FileDoesNotExist, nullptr},
    {[](const DownloadOutcome& o) { return o.httpError != 0 || o.replyError != 0; },
     DownloadVerdict::FileNotFound, nullptr},
    // Only a 200 answer's body is the image: a redirect, or an error page
    // without a transfer error, is not.
    {[](const DownloadOutcome& o) { return o.httpStatus != kHttpOk; },
     DownloadVerdict::FileNotFound, "the answer's status is not 200"},
    {[](const DownloadOutcome& o) { return o.downloadSize < kMinimumImageBytes; },
     DownloadVerdict::FileDoesNotExist, nullptr},
    // The steps take downloadSize bytes from what the reply delivered.
    {[](const DownloadOutcome& o) { return o.downloadSize != o.imageBytes; },
     DownloadVerdict::FileNotFound, "the two transfers delivered different sizes"},
};

struct KindEvent {
    DownloadKind kind;
    int event;
};
constexpr KindEvent kKindEvents[] = {
    {DownloadKind::Firmware, EventFirmwareDownloaded},
    {DownloadKind::Zentria, EventZentriaDownloaded},
    {DownloadKind::Bios, EventBiosDownloaded},
};

} // namespace

DownloadJudgement JudgeDownload(const DownloadOutcome& outcome) {
    for (const VerdictRule& rule : kVerdictRules)
        if (rule.applies(outcome))
            return {rule.verdict, QString::fromLatin1(rule.note)};
    // After the rules: a body whose length was not confirmed may be cut off anywhere,
    // and the two transfers may have been cut at the same point. It fails as
    // transfers that disagree fail.
    for (const BodyLength length : {outcome.imageLength, outcome.sizeLength})
        if (length != BodyLength::Confirmed)
            return {DownloadVerdict::FileNotFound, QString::fromLatin1(BodyLengthNote(length))};
    // Last: a whole body in a content coding is not the image either, as
    // it arrived coded (the requests ask for none); it fails the same way.
    for (const ContentCoding& coding : {outcome.imageCoding, outcome.sizeCoding})
        if (coding.encoded)
            return {DownloadVerdict::FileNotFound,
                    QString::fromLatin1(kEncodedNote).arg(coding.shown)};
    return {};
}

const char* VerdictMessage(DownloadVerdict verdict) {
    switch (verdict) {
    case DownloadVerdict::FileDoesNotExist:
        return "Download failed: Firmware file does not exist.";
    case DownloadVerdict::FileNotFound:
        return "Download failed: Firmware file not found!";
    case DownloadVerdict::HandOver:
        break;
    }
    return nullptr;
}

int DownloadedEventFor(DownloadKind kind, bool biosDownloadPending) {
    if (biosDownloadPending)
        return EventBiosDownloaded;
    for (const KindEvent& entry : kKindEvents)
        if (entry.kind == kind)
            return entry.event;
    return EventFirmwareDownloaded;
}
