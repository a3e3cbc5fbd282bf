/*
 * Accepts loopback connections on one thread and answers each on a thread of its own, which
 * repeats one pattern block until a send fails or the object is destroyed. The constructor starts
 * the accept thread last, once listener and wake pipe exist; on failure listener_ stays -1. The
 * destructor must end the accept thread before it joins the answer threads, and closes the
 * listener and the pipe last.
 */
#include "tests/support/EndlessHttpServer.h"

#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testhttp {

namespace {

constexpr int kBlockBytes = 64 * 1024;
constexpr int kMaxRequestBytes = 64 * 1024;
constexpr char kStatusLine[] = "HTTP/1.1 200 OK\r\nConnection: close\r\n";

// Everything, or false when the connection failed.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a send on a closed connection fail here instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads up to the blank line that ends the request's head.
bool readRequestHead(int fd) {
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || head.size() > kMaxRequestBytes)
            return false;
        head.append(buffer, static_cast<int>(n));
    }
    return true;
}

} // namespace

EndlessHttpServer::EndlessHttpServer(QByteArray fields) : fields_(std::move(fields)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks one; getsockname() then writes it back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

EndlessHttpServer::~EndlessHttpServer() {
    stopping_ = true;
    if (acceptor_.joinable()) {
        // poll() waits without a timeout, so stopping_ alone would not end the accept thread; a
        // byte in the pipe does.
        const char wake = 1;
        (void)!::write(wake_[1], &wake, 1);
        acceptor_.join();
    }
    {
        // A writer blocked in send() returns once its connection is shut.
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The accept thread has ended, so answers_ can no longer grow. mutex_ must be free here,
    // because each answer thread takes it before it finishes.
    for (std::thread& t : answers_)
        t.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void EndlessHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN))
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        open_.insert(connection);
        answers_.emplace_back([this, connection] { answer(connection); });
    }
}

void EndlessHttpServer::answer(int connection) {
    if (readRequestHead(connection)) {
        ++requests_;
        const QByteArray head = QByteArray(kStatusLine) + fields_ + "\r\n";
        static const QByteArray block = Pattern(kBlockBytes);
        if (sendAll(connection, head.constData(), static_cast<size_t>(head.size())))
            while (!stopping_ &&
                   sendAll(connection, block.constData(), static_cast<size_t>(block.size())))
                ;
    }
    // Erased and closed under one lock, so the destructor cannot shut down a descriptor number
    // that was closed and given out again.
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(connection);
    ::close(connection);
}

} // namespace testhttp
