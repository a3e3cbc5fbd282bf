// downloadedImage, the hand-over buffer: ranges are copied only when the
// count covers them, the cap holds, and bytes below the count never change
// while the GUI thread keeps appending.
#include "engine/DownloadedImage.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(DownloadedImageTest, CopiesOnlyRangesTheCountCovers) {
    DownloadedImage image;
    const QByteArray bytes = testhttp::Pattern(1000);
    ASSERT_TRUE(image.Append(bytes.left(600)));
    ASSERT_TRUE(image.Append(bytes.mid(600)));
    EXPECT_EQ(image.Count(), 1000);

    struct Case {
        int64_t offset;
        int64_t length;
        bool copied;
    };
    const Case cases[] = {
        {0, 1000, true}, {999, 1, true},   {1000, 0, true}, {0, 0, true},    {0, 1001, false},
        {999, 2, false}, {1001, 0, false}, {-1, 10, false}, {10, -1, false}, {1, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        std::vector<char> out(16, 'x');
        std::vector<char> big(1000, 'x');
        char* target = c.length > 16 ? big.data() : out.data();
        EXPECT_EQ(image.Copy(c.offset, c.length, target), c.copied);
        if (c.copied && c.length > 0) {
            EXPECT_EQ(QByteArray(target, static_cast<int>(c.length)),
                      bytes.mid(static_cast<int>(c.offset), static_cast<int>(c.length)));
        }
        if (!c.copied) {
            EXPECT_EQ(target[0], 'x') << "nothing copied";
        }
    }
}

TEST(DownloadedImageTest, TheCapRefusesAWholeAppendAndKeepsWhatCameBefore) {
    DownloadedImage image;
    ASSERT_TRUE(image.Append(QByteArray(DownloadedImage::kMaxBytes - 10, 'a')));
    EXPECT_FALSE(image.Append(QByteArray(11, 'b')));
    EXPECT_EQ(image.Count(), DownloadedImage::kMaxBytes - 10);
    EXPECT_TRUE(image.Append(QByteArray(10, 'c')));
    EXPECT_EQ(image.Count(), DownloadedImage::kMaxBytes);
    EXPECT_FALSE(image.Append(QByteArray(1, 'd')));
    image.Clear();
    EXPECT_EQ(image.Count(), 0);
    EXPECT_TRUE(image.Append(QByteArray(1, 'e')));
}

// A reader on another thread, as an update step reads while the reply still
// delivers: whatever the count covers is the image's bytes, every time.
TEST(DownloadedImageTest, CoveredBytesNeverChangeWhileAppendsGoOn) {
    DownloadedImage image;
    const QByteArray bytes = testhttp::Pattern(256 * 1024);
    std::atomic<bool> writing{true};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        std::vector<char> out(bytes.size());
        int64_t seen = 0;
        while (writing || seen < bytes.size()) {
            const int64_t count = image.Count();
            if (count < seen)
                ++mismatches; // the count never goes back
            if (image.Copy(0, count, out.data()) &&
                QByteArray(out.data(), static_cast<int>(count)) !=
                    bytes.left(static_cast<int>(count)))
                ++mismatches;
            seen = count;
        }
    });
    for (int at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(image.Append(bytes.mid(at, 4096)));
    writing = false;
    reader.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
