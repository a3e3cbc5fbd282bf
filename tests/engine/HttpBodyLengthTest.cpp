// When an answer's body counts as whole: the Content-Length forms HTTP
// allows, the ones it does not, and chunked coding.
#include "engine/HttpBodyLength.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how a received body is judged against its framing headers. CheckBodyLength takes the
// framing and the number of bytes received and returns a BodyLength verdict; AnnouncedLength gives
// the size known before the body arrives, or -1. Two helpers build a BodyFraming that carries a
// single header, and the tests run tables of header values through them. The last test ties each
// refusal verdict to a text for it.
BodyFraming Length(const QByteArray& value) {
    BodyFraming framing;
    framing.hasContentLength = true;
    framing.contentLength = value;
    return framing;
}

// The flag is what tells an empty header from an absent one: Coding("") expects UnknownCoding,
// while a default BodyFraming expects Unannounced.
BodyFraming Coding(const QByteArray& value) {
    BodyFraming framing;
    framing.hasTransferEncoding = true;
    framing.transferEncoding = value;
    return framing;
}

TEST(HttpBodyLengthTest, ContentLengthMustBeOneDecimalNumberThatWasMet) {
    using L = BodyLength;
    struct Case {
        QByteArray value;
        int64_t received;
        L expected;
    };
    // Form is judged before the byte count: "4e4" with 40000 bytes is Invalid, and "40000, 35000"
    // is Conflicting although one of its values was met. Unmet covers a body that is too long as
    // well as one cut short. Eighteen nines still fit an int64 and are merely Unmet; nineteen
    // exceed 9223372036854775807 and are Invalid.
    const Case cases[] = {
        {"40000", 40000, L::Confirmed},
        {"0", 0, L::Confirmed},
        {"  40000\t", 40000, L::Confirmed},
        {"040000", 40000, L::Confirmed},
        // A repeated field arrives joined; identical values are one length.
        {"40000, 40000", 40000, L::Confirmed},
        {"40000,40000,40000", 40000, L::Confirmed},
        {"40000", 35000, L::Unmet},
        {"35000", 40000, L::Unmet},
        {"40000, 40000", 35000, L::Unmet},
        {"40000, 35000", 40000, L::Conflicting},
        {"35000, 40000", 35000, L::Conflicting},
        {"40000, 040001", 40000, L::Conflicting},
        {"-5", 35000, L::Invalid},
        {"-0", 0, L::Invalid},
        {"+40000", 40000, L::Invalid},
        {"", 0, L::Invalid},
        {" ", 0, L::Invalid},
        {"40000, ", 40000, L::Invalid},
        {",40000", 40000, L::Invalid},
        {"4e4", 40000, L::Invalid},
        {"0x9c40", 40000, L::Invalid},
        {"40 000", 40000, L::Invalid},
        {"40000;", 40000, L::Invalid},
        {"40000.0", 40000, L::Invalid},
        {"999999999999999999", 40000, L::Unmet},
        {"9999999999999999999", 40000, L::Invalid}, // beyond any int64
        {"99999999999999999999999999999", 40000, L::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(CheckBodyLength(Length(c.value), c.received), c.expected);
    }
}

// The length an answer announces before its body arrives: one valid length
// and no transfer coding beside it, else none (-1).
TEST(HttpBodyLengthTest, AnnouncedLengthIsOneValidLengthWithoutACoding) {
    // Each header is valid by itself here, so -1 can only come from the two standing together.
    BodyFraming lengthAndCoding = Length("40000");
    lengthAndCoding.hasTransferEncoding = true;
    lengthAndCoding.transferEncoding = "chunked";
    // Zero is a real announced length, so a caller must test for -1 and not for 0. 10737418240
    // needs more than 32 bits, which would expose a length cut down to an int.
    const struct {
        const char* what;
        BodyFraming framing;
        int64_t announced;
    } cases[] = {
        {"one length", Length("40000"), 40000},
        {"repeated", Length("10737418240, 10737418240"), 10737418240},
        {"zero", Length("0"), 0},
        {"conflicting", Length("40000, 35000"), -1},
        {"invalid", Length("4e4"), -1},
        {"beyond any int64", Length("9999999999999999999"), -1},
        {"none", BodyFraming{}, -1},
        {"chunked", Coding("chunked"), -1},
        {"length and coding", lengthAndCoding, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AnnouncedLength(c.framing), c.announced);
    }
}

TEST(HttpBodyLengthTest, OnlyChunkedAloneWithoutALengthEndsABodyByItself) {
    using L = BodyLength;
    struct Case {
        QByteArray coding;
        L expected;
    };
    // The coding name must be the whole value, apart from letter case and outer blanks; "gzip,
    // chunked" is refused even though chunked comes last.
    const Case cases[] = {
        {"chunked", L::Confirmed},           {"Chunked", L::Confirmed},
        {" chunked ", L::Confirmed},         {"gzip, chunked", L::UnknownCoding},
        {"chunked, gzip", L::UnknownCoding}, {"chunked, chunked", L::UnknownCoding},
        {"identity", L::UnknownCoding},      {"", L::UnknownCoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding.toStdString());
        EXPECT_EQ(CheckBodyLength(Coding(c.coding), 40000), c.expected);
    }

    // 40000 bytes would meet this length and chunked alone would pass, yet the pair gets its own
    // verdict instead of Confirmed.
    BodyFraming both = Coding("chunked");
    both.hasContentLength = true;
    both.contentLength = "40000";
    EXPECT_EQ(CheckBodyLength(both, 40000), L::LengthAndCoding);

    // With neither header nothing says where the body ends, so even zero bytes received do not
    // count as whole.
    EXPECT_EQ(CheckBodyLength(BodyFraming{}, 40000), L::Unannounced);
    EXPECT_EQ(CheckBodyLength(BodyFraming{}, 0), L::Unannounced);
}

TEST(HttpBodyLengthTest, EveryRefusalHasItsNote) {
    using L = BodyLength;
    EXPECT_EQ(BodyLengthNote(L::Confirmed), nullptr);
    // This list is kept by hand: a new refusal verdict is covered only once it is added here.
    for (L length : {L::Unannounced, L::Invalid, L::Conflicting, L::Unmet, L::UnknownCoding,
                     L::LengthAndCoding}) {
        SCOPED_TRACE(static_cast<int>(length));
        // An ASSERT, because strlen on a null note would crash the next line.
        ASSERT_NE(BodyLengthNote(length), nullptr);
        EXPECT_GT(std::strlen(BodyLengthNote(length)), 0u);
    }
}

} // namespace
