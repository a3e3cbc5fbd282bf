// The refresh's copy of the engine's records: the count first, then the
// copy, and again from the start when the engine holds more by then.
#include "ui/DriveTableCopy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An engine whose table has sizes[i] records at its i-th GetDrives call
// (the last size stays), answering as the engine does.
class ScriptedEngine {
public:
    explicit ScriptedEngine(std::vector<int> sizes) : sizes_(std::move(sizes)) {}

    int GetDrives(DriveRecord* out, int* count) {
        const int held = sizes_[std::min(calls_, sizes_.size() - 1)];
        ++calls_;
        if (held == 0)
            return -1;
        if (!out || *count < held) {
            *count = held;
            return 1;
        }
        for (int i = 0; i < held; ++i)
            out[i].driveNumber = 100 + i;
        *count = held;
        return 0;
    }
    size_t Calls() const { return calls_; }

    drivetablecopy::GetDrives Function() {
        return [this](DriveRecord* out, int* count) { return GetDrives(out, count); };
    }

private:
    std::vector<int> sizes_;
    size_t calls_ = 0;
};

struct CopyCase {
    const char* what;
    std::vector<int> sizes;
    std::vector<int> countsSeen; // onCount's arguments, one per attempt
    int copied;
    size_t calls;
};

const CopyCase kCopyCases[] = {
    {"no records", {0}, {0}, 0, 2},
    {"two records", {2}, {2}, 2, 2},
    {"more by the copy: start again", {1, 3, 3}, {1, 3}, 3, 4},
    {"more twice", {1, 2, 2, 4, 4}, {1, 2, 4}, 4, 6},
    {"none by the copy", {2, 0}, {2}, 0, 2},
    {"fewer by the copy", {3, 1}, {3}, 1, 2},
    {"records appear after an empty count", {0, 2, 2}, {0, 2}, 2, 4},
};

TEST(DriveTableCopyTest, CopiesWhatTheEngineHoldsAtTheCopy) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine engine(c.sizes);
        std::vector<int> seen;
        const std::vector<DriveRecord> table =
            drivetablecopy::Copy(engine.Function(), [&seen](int count) { seen.push_back(count); });
        EXPECT_EQ(seen, c.countsSeen);
        ASSERT_EQ(static_cast<int>(table.size()), c.copied);
        for (int i = 0; i < c.copied; ++i)
            EXPECT_EQ(table[static_cast<size_t>(i)].driveNumber, 100 + i);
        EXPECT_EQ(engine.Calls(), c.calls);
    }
}

} // namespace
