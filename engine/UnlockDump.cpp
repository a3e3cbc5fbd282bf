#include "engine/UnlockDump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace unlockdump {

namespace {

// O_NOFOLLOW: a link under the dump's name fails the open instead of
// truncating its target. O_NONBLOCK: a FIFO planted there fails at once
// instead of blocking the worker until someone reads it.
constexpr int kOpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kFileMode = 0644;
constexpr size_t kSectorBytes = 512;

void writeAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

void writeSector(const char* name, const uint8_t* sector512) {
    const int fd = ::open(name, kOpenFlags, kFileMode);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        writeAll(fd, sector512, kSectorBytes);
    ::close(fd);
}

} // namespace unlockdump
