#include "platform/simulated/FolderFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simulated {

namespace {

struct FileKind {
    mode_t type;
    const char* name;
};
constexpr FileKind kFileKinds[] = {
    {S_IFDIR, "a folder"},       {S_IFIFO, "a FIFO"},    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"}, {S_IFLNK, "a link"},
};

std::string notRegular(mode_t mode) {
    for (const FileKind& k : kFileKinds)
        if ((mode & S_IFMT) == k.type)
            return std::string("not a regular file (") + k.name + ")";
    return "not a regular file";
}

std::string cannotRead(int error) {
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

// Why what stands at path, found by lstat, cannot be followed to a file.
std::string unfollowable(int error) {
    if (error == ELOOP)
        return "a link that loops";
    if (error == ENOENT || error == ENOTDIR)
        return "a link that leads nowhere";
    return cannotRead(error);
}

std::string tooLarge(uintmax_t size, uintmax_t maxBytes) {
    return std::to_string(size) + " bytes, more than " + std::to_string(maxBytes);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FolderFile readFolderFile(const std::string& path, uintmax_t maxBytes, std::string& bytes,
                          std::string& reason) {
    bytes.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FolderFile::Absent;
        reason = cannotRead(errno);
        return FolderFile::Refused;
    }
    // Links to regular files are followed; a link to anything else is
    // refused for what it leads to.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        reason = unfollowable(errno);
        return FolderFile::Refused;
    }
    // Decided before the open: opening a device or a FIFO is not harmless.
    if (!S_ISREG(st.st_mode)) {
        reason = notRegular(st.st_mode);
        return FolderFile::Refused;
    }
    // Non-blocking all the same: the name may be replaced by a FIFO between
    // the check and the open.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        reason = errno == ENOENT ? "a link that leads nowhere" : unfollowable(errno);
        return FolderFile::Refused;
    }
    if (::fstat(fd.get(), &st) != 0) {
        reason = cannotRead(errno);
        return FolderFile::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = notRegular(st.st_mode);
        return FolderFile::Refused;
    }
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        reason = tooLarge(static_cast<uintmax_t>(st.st_size), maxBytes);
        return FolderFile::Refused;
    }
    // Read to the end rather than to the size found: the file may grow.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = cannotRead(errno);
            return FolderFile::Refused;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) {
            reason = "more than " + std::to_string(maxBytes) + " bytes";
            return FolderFile::Refused;
        }
    }
    return FolderFile::Read;
}

} // namespace simulated
