// What an HTTP answer's header fields and the two transfers of a download
// tell the program: the framing of the body, the error numbers of the old
// client, and the verdict on the download.
#include "FuzzInput.h"

#include "engine/DownloadRouting.h"
#include "engine/HttpBodyLength.h"
#include "engine/HttpClient.h"

namespace {

// The input: two framings (Content-Length and Transfer-Encoding values, each
// behind a presence byte and a length byte), then the numbers of the outcome.
BodyFraming TakeFraming(fuzzing::FuzzInput& input) {
    BodyFraming framing;
    framing.hasContentLength = input.Byte() & 1;
    const std::vector<uint8_t> length = input.Bytes(input.Byte());
    framing.contentLength =
        QByteArray(reinterpret_cast<const char*>(length.data()), static_cast<int>(length.size()));
    framing.hasTransferEncoding = input.Byte() & 1;
    const std::vector<uint8_t> coding = input.Bytes(input.Byte());
    framing.transferEncoding =
        QByteArray(reinterpret_cast<const char*>(coding.data()), static_cast<int>(coding.size()));
    return framing;
}

int64_t TakeCount(fuzzing::FuzzInput& input) {
    const uint64_t low = input.Dword();
    return static_cast<int64_t>(low | static_cast<uint64_t>(input.Dword()) << 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput input(data, size);
    const BodyFraming image = TakeFraming(input);
    const BodyFraming counted = TakeFraming(input);

    DownloadOutcome outcome;
    outcome.httpStatus = static_cast<int16_t>(input.Word());
    outcome.httpError = input.Byte();
    outcome.replyError = input.Word();
    outcome.downloadSize = TakeCount(input);
    outcome.imageBytes = TakeCount(input);
    outcome.imageLength = CheckBodyLength(image, outcome.imageBytes);
    outcome.sizeLength = CheckBodyLength(counted, outcome.downloadSize);
    BodyLengthNote(outcome.imageLength);

    // A length announced before the body is one that the body then meets.
    const int64_t announced = AnnouncedLength(image);
    if (announced >= 0 && CheckBodyLength(image, announced) != BodyLength::Confirmed)
        __builtin_trap();

    HttpErrorOfReply(outcome.replyError, outcome.httpStatus != 0, TakeCount(input),
                     outcome.imageBytes);
    const DownloadJudgement judgement = JudgeDownload(outcome);
    VerdictMessage(judgement.verdict);
    // An image is handed over only with both lengths confirmed and equal.
    if (judgement.verdict == DownloadVerdict::HandOver &&
        (outcome.imageLength != BodyLength::Confirmed ||
         outcome.sizeLength != BodyLength::Confirmed || outcome.downloadSize != outcome.imageBytes))
        __builtin_trap();
    return 0;
}
