// How many bytes read() and its kin have handed to this process, or to the
// calling thread, so far (the kernel's task I/O accounting, "rchar"), page
// cache included: a test shows with it that a file was not read. -1 when the
// kernel does not tell.
#pragma once

#include <cstdint>

namespace testsupport {

int64_t ProcessBytesRead();
int64_t ThreadBytesRead();

// Less than this read during a step shows that a claimed image of gigabytes
// was refused unread: the step's own reads (a package's head and directory,
// the log) stay far below it.
constexpr int64_t kRefusedUnreadBound = 1 << 20;

// The bytes read since the counter was made, by the process or by the thread
// that made it (a thread counter is read on that thread only).
class ReadCounter {
public:
    enum class Scope { Process, Thread };

    explicit ReadCounter(Scope scope = Scope::Process);

    // False when the kernel tells no read counts: the test cannot show anything.
    bool Counts() const { return start_ >= 0; }
    int64_t Taken() const;

private:
    int64_t now() const;

    Scope scope_;
    int64_t start_;
};

} // namespace testsupport
