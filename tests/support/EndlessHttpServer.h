// An HTTP server on 127.0.0.1 with threads of its own, for answers that never
// end: each request gets a 200 status line, the given header fields and then
// body bytes without end, written as fast as the connection takes them, as a
// server in another process would write them (LocalHttpServer runs on the
// test's event loop, which paces it). The connections close with the object,
// or when the client closes.
#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace testhttp {

class EndlessHttpServer {
public:
    // `fields`: header fields sent after the status line, each ending in CRLF.
    explicit EndlessHttpServer(QByteArray fields = QByteArray());
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    bool IsListening() const { return listener_ >= 0; }
    quint16 Port() const { return port_; }
    int RequestCount() const { return requests_.load(); }

private:
    void acceptLoop();
    void answer(int connection);

    QByteArray fields_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_; // guards open_ and answers_
    std::set<int> open_;
    std::vector<std::thread> answers_;
    std::thread acceptor_;
};

} // namespace testhttp
