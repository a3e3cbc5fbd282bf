// The real system calls behind the back end.
#include "platform/linux/LinuxBackend.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace linuxdrives {

SystemCalls SystemCalls::real() {
    SystemCalls calls;
    calls.open = [](const std::string& path, int flags) {
        int fd;
        // A signal that arrives before the open completes gives EINTR, which says nothing about
        // the path, so the call is repeated.
        do {
            fd = ::open(path.c_str(), flags);
        } while (fd < 0 && errno == EINTR);
        // Descriptor and error share one int, so an ENOENT of 2 comes back as -2.
        return fd >= 0 ? fd : -errno;
    };
    calls.close = [](int fd) { ::close(fd); };
    calls.ioctl = [](int fd, unsigned long request, void* argument) {
        return ::ioctl(fd, request, argument) == 0 ? 0 : errno;
    };
    return calls;
}

} // namespace linuxdrives
