// The pieces of the Zentria update on their own: the generator against the
// C library's rand_r (the generator behind Qt 4's qrand on glibc), the
// checksum's folding and odd lengths, the world-wide name read from its
// text, and the header range checks at their edges.
#include "engine/UpdateZentriaImage.h"
#include "engine/UpdateZentriaRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace zentria;

namespace {

TEST(ZentriaRandomTest, FollowsRandRFromEverySeed) {
    for (unsigned seed : {0u, 1u, 2u, 417u, 999u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        ZentriaRandom random(seed);
        // rand_r keeps its whole state in this variable and advances it in place, so both
        // generators take one step per pass and a single wrong draw shows at the index where it
        // happens.
        unsigned reference = seed;
        for (int i = 0; i < 100; ++i) {
            const int value = random.Next();
            EXPECT_EQ(value, rand_r(&reference));
            EXPECT_GE(value, 0);
            EXPECT_LE(value, ZentriaRandom::kMax);
        }
    }
}

TEST(ZentriaRandomTest, SeedingAgainStartsTheSequenceAgain) {
    ZentriaRandom random(77);
    const int first = random.Next();
    // This extra draw moves the state on, so the last comparison holds only if Seed really puts
    // the generator back to its start.
    random.Next();
    random.Seed(77);
    EXPECT_EQ(random.Next(), first);
}

struct ChecksumCase {
    const char* label;
    std::vector<uint8_t> bytes;
    // The complemented sum, as stored in a header: the odd case adds 1234 + AB = 12DF and expects
    // ED20.
    uint16_t expected;
};

TEST(ZentriaChecksumSumTest, FoldsLittleEndianWordsAndAnOddLastByte) {
    const ChecksumCase cases[] = {
        {"empty", {}, 0xFFFF},
        {"one word", {0x34, 0x12}, static_cast<uint16_t>(~0x1234)},
        {"odd last byte as it is", {0x34, 0x12, 0xAB}, static_cast<uint16_t>(~(0x1234 + 0xAB))},
        // FFFF + FFFF = 1FFFE: folded to FFFF, complement 0.
        {"carry folded", {0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        // FFFF + 0002 = 10001: folded 0001 + 1 = 0002.
        {"carry added back", {0xFF, 0xFF, 0x02, 0x00}, static_cast<uint16_t>(~0x0002)},
        // RFC 1071's example, little-endian words: sum ddf2 byte-swapped is f2dd.
        {"RFC 1071 example",
         {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7},
         static_cast<uint16_t>(~0xf2dd)},
    };
    for (const ChecksumCase& c : cases) {
        SCOPED_TRACE(c.label);
        // For the empty case data() may be null, so a length of 0 must give FFFF without a read.
        EXPECT_EQ(Checksum(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.expected);
    }
}

TEST(ZentriaIdentityFieldsTest, TheWorldWideNameSkipsDashesAndBlanksAndTakes16Digits) {
    DriveRecord r;
    // The digits pair up across the separators as 50 01 b4 44 a4 7c de 21; the closing ff is
    // digits 17 and 18 and is dropped.
    r.wwnText = "5-00-1b-44 4a47cde21ff";
    // The last character is two bytes in UTF-8 but one QChar, so it must fill a single serial
    // byte.
    r.serial = QString::fromUtf8("ABC\u00e9");
    r.model = "KYT PELDON 240GB SSD";
    const Identity id = IdentityOf(r);
    const std::vector<uint8_t> wwn(id.wwn, id.wwn + 8);
    EXPECT_EQ(wwn, (std::vector<uint8_t>{0x50, 0x01, 0xb4, 0x44, 0xa4, 0x7c, 0xde, 0x21}));
    EXPECT_EQ(id.serial[3], 0xE9) << "Latin-1, character by character";
    EXPECT_EQ(id.serial[4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.model), 16), "KYT PELDON 240GB");

    // Three digits only: 5 and a make 5a, the lone 1 becomes the high half of 10, and the bytes
    // after it are zero.
    r.wwnText = "5-a1";
    const Identity shortName = IdentityOf(r);
    EXPECT_EQ(shortName.wwn[0], 0x5a);
    EXPECT_EQ(shortName.wwn[1], 0x10) << "a missing second digit counts as 0";
    EXPECT_EQ(shortName.wwn[2], 0);
}

struct RangeCase {
    const char* label;
    uint32_t imageSize;
    uint32_t deviceHeader;
    uint32_t checksumLength;
    ImageFault fault;
};

TEST(ZentriaImageChecksTest, EveryFieldInsideTheImage) {
    // The device header takes 80 bytes: 920 + 80 = 1000 just fits, 921 + 80 does not. FFFFFFB0 +
    // 80 is 0 in 32 bits, so a sum that wrapped would let that offset through.
    const RangeCase cases[] = {
        {"fits", 1000, 100, 1000, ImageFault::Fits},
        {"device header ends at the last byte", 1000, 920, 1000, ImageFault::Fits},
        {"device header one past", 1000, 921, 1000, ImageFault::DeviceHeaderOutside},
        {"device header offset wraps", 1000, 0xFFFFFFB0, 1000, ImageFault::DeviceHeaderOutside},
        {"checksum over one byte more", 1000, 100, 1001, ImageFault::ChecksumLengthOutside},
        {"checksum over nothing", 1000, 100, 0, ImageFault::Fits},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The buffer is larger than the stated image size, so the limit has to come from the size
        // passed to CheckHeaders.
        std::vector<uint8_t> image(kWorkingCopyBytes, 0);
        auto put = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                image[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put(0, kImageMagic);
        put(kDeviceHeaderOffsetAt, c.deviceHeader);
        put(kChecksumLengthAt, c.checksumLength);
        // The wrapping offset lies outside the buffer, so no magic is written for it; its fault
        // must follow from the offset alone.
        if (uint64_t(c.deviceHeader) + 4 <= image.size())
            put(c.deviceHeader, kDeviceMagic);
        EXPECT_EQ(CheckHeaders(image.data(), c.imageSize), c.fault);
    }
    EXPECT_EQ(CheckSize(0), ImageFault::Empty);
    EXPECT_EQ(CheckSize(kWorkingCopyBytes), ImageFault::Fits);
    EXPECT_EQ(CheckSize(kWorkingCopyBytes + 1), ImageFault::Oversize);
    // Cut to 32 bits this size would be 0 and pass for Empty, so the check has to compare all 64
    // bits.
    EXPECT_EQ(CheckSize(0x100000000ull), ImageFault::Oversize);
}

} // namespace
