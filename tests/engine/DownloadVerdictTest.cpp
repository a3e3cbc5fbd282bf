// The judgement of a finished download, rule by rule in their order, the
// content codings it refuses, and the routing of a handed-over image.
#include "engine/DownloadRouting.h"
#include "engine/WorkerEvent.h"

#include <gtest/gtest.h>

namespace {

// One outcome per row goes through JudgeDownload. Rows that break two rules at once pin the order:
// 404 comes before the errors, the errors before the smallest size, another status before the
// size, and the size before the length check. Reordering the rules changes the verdict or the note
// of at least one such row.
TEST(DownloadVerdictTest, TheFirstRuleThatAppliesDecides) {
    using V = DownloadVerdict;
    // FileNotFound has several causes, so noted tells them apart: failures reported through the
    // two error fields carry no note, while a bad status, differing sizes or an unconfirmed length
    // do.
    struct Case {
        const char* what;
        // Filled by position, so the order of the members matters. After the five numbers come the
        // image's BodyLength and then that of the counted body. Rows that leave them out rely on
        // defaults that pass the length check, as the first row shows.
        DownloadOutcome outcome; // status, httpError, replyError, size, image bytes
        V verdict;
        bool noted;
    };
    // The row {0, 3, 1, 0, 0} also breaks the status and size rules. The status rule would leave a
    // note and the size rule would give FileDoesNotExist, so an unnoted FileNotFound can only come
    // from the errors. The size limit is inclusive: 32768 bytes are handed over, 32767 are not.
    const Case cases[] = {
        {"a whole 200 image", {200, 0, 0, 40000, 40000}, V::HandOver, false},
        {"exactly the smallest image", {200, 0, 0, 32768, 32768}, V::HandOver, false},
        {"one byte short of it", {200, 0, 0, 32767, 32767}, V::FileDoesNotExist, false},
        {"404 before the errors", {404, 0, 203, 40000, 40000}, V::FileDoesNotExist, false},
        {"404 even with a client error", {404, 4, 203, 0, 0}, V::FileDoesNotExist, false},
        {"an error of the first client", {200, 6, 0, 40000, 40000}, V::FileNotFound, false},
        {"an error of the reply", {200, 0, 2, 40000, 40000}, V::FileNotFound, false},
        {"the errors before the size", {0, 3, 1, 0, 0}, V::FileNotFound, false},
        {"a redirect", {302, 0, 0, 40000, 40000}, V::FileNotFound, true},
        {"no status at all", {0, 0, 0, 40000, 40000}, V::FileNotFound, true},
        {"the status before the size", {301, 0, 0, 100, 100}, V::FileNotFound, true},
        {"sizes that differ", {200, 0, 0, 40000, 39999}, V::FileNotFound, true},
        {"more image than size", {200, 0, 0, 40000, 50000}, V::FileNotFound, true},
        {"an image without a length",
         {200, 0, 0, 35000, 35000, BodyLength::Unannounced},
         V::FileNotFound,
         true},
        {"an image of a bad length",
         {200, 0, 0, 35000, 35000, BodyLength::Invalid},
         V::FileNotFound,
         true},
        {"a counted body of conflicting lengths",
         {200, 0, 0, 40000, 40000, BodyLength::Confirmed, BodyLength::Conflicting},
         V::FileNotFound,
         true},
        {"the length after the smallest size",
         {200, 0, 0, 20000, 20000, BodyLength::Unannounced, BodyLength::Unannounced},
         V::FileDoesNotExist,
         false},
        {"the length after the errors",
         {200, 4, 0, 35000, 35000, BodyLength::Unannounced},
         V::FileNotFound,
         false},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not stop the loop, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        const DownloadJudgement judgement = JudgeDownload(c.outcome);
        EXPECT_EQ(judgement.verdict, c.verdict);
        // No note means a null QString. An empty but non-null string would count as noted here.
        EXPECT_EQ(!judgement.note.isNull(), c.noted);
    }
}

// The note of an unconfirmed length says which transfer's length and why.
TEST(DownloadVerdictTest, AnUnconfirmedLengthIsNotedWithItsReason) {
    DownloadOutcome outcome{200, 0, 0, 40000, 40000};
    outcome.imageLength = BodyLength::Conflicting;
    EXPECT_EQ(JudgeDownload(outcome).note, BodyLengthNote(BodyLength::Conflicting));
    // With the image's length confirmed again, the counted body's length is the only thing left to
    // fail, so the second note must come from Unmet and not from the earlier Conflicting.
    outcome.imageLength = BodyLength::Confirmed;
    outcome.sizeLength = BodyLength::Unmet;
    EXPECT_EQ(JudgeDownload(outcome).note, BodyLengthNote(BodyLength::Unmet));
}

// A coded answer of either transfer fails after every other check, and its
// note names the coding.
TEST(DownloadVerdictTest, ACodedAnswerOfEitherTransferFailsLast) {
    using V = DownloadVerdict;
    // Built by CheckContentCoding instead of by hand, so the text it puts in shown is the one that
    // must appear in the note.
    const ContentCoding gzip = CheckContentCoding(true, "gzip");
    // The codings stand beside the outcome so that the rows can keep the short positional form. A
    // coding written as {} has to count as not encoded, or the rows with one coded transfer would
    // not isolate that transfer.
    struct Case {
        const char* what;
        DownloadOutcome outcome;
        ContentCoding image;
        ContentCoding size;
        V verdict;
        QString note;
    };
    const QString coded = "the answer is encoded (gzip): its bytes are not the image";
    // The last three rows code both transfers and break an earlier rule as well. With 100 bytes
    // the size rule answers FileDoesNotExist, with httpError 2 the verdict comes without a note,
    // and with an unannounced length the note is about the length and not about gzip.
    const Case cases[] = {
        {"the image coded", {200, 0, 0, 40000, 40000}, gzip, {}, V::FileNotFound, coded},
        {"the counted body coded", {200, 0, 0, 40000, 40000}, {}, gzip, V::FileNotFound, coded},
        {"identity named",
         {200, 0, 0, 40000, 40000},
         CheckContentCoding(true, "identity"),
         CheckContentCoding(true, "identity"),
         V::HandOver,
         QString()},
        {"the size before the coding",
         {200, 0, 0, 100, 100},
         gzip,
         gzip,
         V::FileDoesNotExist,
         QString()},
        {"the errors before the coding",
         {200, 2, 0, 40000, 40000},
         gzip,
         gzip,
         V::FileNotFound,
         QString()},
        {"the length before the coding",
         {200, 0, 0, 40000, 40000, BodyLength::Unannounced},
         gzip,
         gzip,
         V::FileNotFound,
         BodyLengthNote(BodyLength::Unannounced)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadOutcome outcome = c.outcome;
        outcome.imageCoding = c.image;
        outcome.sizeCoding = c.size;
        const DownloadJudgement judgement = JudgeDownload(outcome);
        EXPECT_EQ(judgement.verdict, c.verdict);
        // Compares the whole text, unlike the noted flag of the first test. QString treats null
        // and empty as equal, so this line alone does not tell the two apart.
        EXPECT_EQ(judgement.note, c.note);
    }
}

// Which Content-Encoding values leave the bytes as they stand, and how the
// log shows a value that came from the server.
TEST(DownloadVerdictTest, OnlyIdentityAloneLeavesTheBytesAsTheyStand) {
    struct Case {
        bool present;
        QByteArray value;
        bool encoded;
        QString shown;
    };
    // The value is trimmed and matched without regard to case, but shown keeps the server's
    // spelling: " GZIP " becomes "GZIP". The value is compared as a whole, so even "identity,
    // identity" counts as encoded. The bytes 0x01 and 0x80 each become a question mark, and 50
    // letters are cut to 40 plus "...".
    const Case cases[] = {
        {false, "", false, ""},
        {true, "identity", false, ""},
        {true, " IDENTITY\t", false, ""},
        {true, "gzip", true, "gzip"},
        {true, " GZIP ", true, "GZIP"},
        {true, "x-gzip", true, "x-gzip"},
        {true, "deflate", true, "deflate"},
        {true, "br", true, "br"},
        {true, "zstd", true, "zstd"},
        {true, "identity, gzip", true, "identity, gzip"},
        {true, "identity, identity", true, "identity, identity"},
        {true, "", true, ""},
        {true, QByteArray("gz\x01\x80ip", 6), true, "gz??ip"},
        {true, QByteArray(50, 'a'), true, QString(40, 'a') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const ContentCoding coding = CheckContentCoding(c.present, c.value);
        EXPECT_EQ(coding.encoded, c.encoded);
        EXPECT_EQ(coding.shown, c.shown);
    }
}

// The texts are compared by content, since VerdictMessage returns plain C strings. HandOver has no
// message and gives a null pointer, which callers must check before using it as text.
TEST(DownloadVerdictTest, MessagesOfTheVerdicts) {
    EXPECT_STREQ(VerdictMessage(DownloadVerdict::FileDoesNotExist),
                 "Download failed: Firmware file does not exist.");
    EXPECT_STREQ(VerdictMessage(DownloadVerdict::FileNotFound),
                 "Download failed: Firmware file not found!");
    EXPECT_EQ(VerdictMessage(DownloadVerdict::HandOver), nullptr);
}

TEST(DownloadVerdictTest, APendingBiosUpdateFirstThenTheKindOfRequest) {
    struct Case {
        DownloadKind kind;
        bool biosPending;
        int event;
    };
    // Covers the three kinds with and without a pending BIOS update. The flag outranks the kind: a
    // Firmware request with biosPending set gives EventBiosDownloaded, and only without it does
    // the kind choose the event.
    const Case cases[] = {
        {DownloadKind::Firmware, false, EventFirmwareDownloaded},
        {DownloadKind::Zentria, false, EventZentriaDownloaded},
        {DownloadKind::Bios, false, EventBiosDownloaded},
        {DownloadKind::Firmware, true, EventBiosDownloaded},
        {DownloadKind::Zentria, true, EventBiosDownloaded},
        {DownloadKind::Bios, true, EventBiosDownloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(DownloadedEventFor(c.kind, c.biosPending), c.event);
    }
}

} // namespace
