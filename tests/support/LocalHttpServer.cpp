// The tests' HTTP server on 127.0.0.1: plain HTTP/1.1, one answer per
// connection, then the connection is closed. A chunked body goes out one
// chunk per write of the plain one.
#include "tests/support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testhttp {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
// pump() stops queueing at this many unsent bytes and goes on at the next bytesWritten, so a large
// generated body does not pile up in memory. The check comes before a chunk is added, so the queue
// can pass the limit by about one chunk.
constexpr qint64 kMaxQueuedBytes = 256 * 1024;
constexpr int kSpinPollMs = 2;

// The at / 251 term keeps the bytes from repeating every 256: byte 0 is 3, byte 256 is (1792 + 1 +
// 3) & 0xFF = 4.
char PatternByte(qint64 at) {
    return static_cast<char>((at * 7 + at / 251 + 3) & 0xFF);
}

// The header fields of a request's head, after its request line.
QList<QPair<QByteArray, QByteArray>> ParseFields(const QByteArray& head) {
    QList<QPair<QByteArray, QByteArray>> fields;
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            fields.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    return fields;
}

// Whether an Accept-Encoding value lists `coding` (its parameters aside).
bool Lists(const QByteArray& acceptEncoding, const QByteArray& coding) {
    for (const QByteArray& item : acceptEncoding.split(','))
        if (item.split(';').first().trimmed().compare(coding, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The "deflate" content coding: a zlib stream, which qCompress writes behind
// a 4-byte length of its own.
QByteArray Deflated(const QByteArray& body) {
    return qCompress(body).mid(4);
}

} // namespace

Answer Answer::Ok(const QByteArray& body) {
    Answer answer;
    answer.body = body;
    return answer;
}

Answer Answer::Status(int status, const QByteArray& reason, const QByteArray& body) {
    Answer answer;
    answer.status = status;
    answer.reason = reason;
    answer.body = body;
    return answer;
}

QByteArray Pattern(qint64 size) {
    QByteArray bytes(static_cast<int>(size), '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[static_cast<int>(i)] = PatternByte(i);
    return bytes;
}

LocalHttpServer::LocalHttpServer() : server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    server_->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // Disconnected first, since abort() can emit disconnected at once, and the handler would
        // remove the entry from connections_ during this loop.
        it->socket->disconnect(this);
        it->socket->abort();
    }
}

bool LocalHttpServer::IsListening() const {
    return server_->isListening();
}

quint16 LocalHttpServer::Port() const {
    return server_->serverPort();
}

void LocalHttpServer::SetAnswer(const QString& path, const Answer& answer) {
    SetAnswers(path, {answer});
}

void LocalHttpServer::SetAnswers(const QString& path, const QList<Answer>& answers) {
    answers_[path] = answers;
    served_[path] = 0;
}

int LocalHttpServer::HeldCount() const {
    int held = 0;
    for (const Connection& connection : connections_)
        held += connection.held;
    return held;
}

void LocalHttpServer::ReleaseHeld() {
    // Works on a copy of the keys and looks each socket up again, because connections_ can lose
    // entries while pump() runs.
    const QList<QTcpSocket*> sockets = connections_.keys();
    for (QTcpSocket* socket : sockets) {
        auto it = connections_.find(socket);
        if (it == connections_.end() || !it->held)
            continue;
        it->held = false;
        // Only this connection's copy of the answer loses its hold point, so a later GET of the
        // path is held again. Left set, it would make pump() stop at the same place.
        it->answer.holdAfter = -1;
        pump(*it);
    }
}

Answer LocalHttpServer::answerFor(const QString& path) {
    const auto it = answers_.constFind(path);
    if (it == answers_.constEnd() || it->isEmpty())
        return Answer::Status(404, "Not Found", "<html>no such file</html>");
    // With two answers the index runs 0, 1, 1, 1: the counter goes on rising while min() stays at
    // the last one.
    const int index = std::min(served_[path]++, static_cast<int>(it->size()) - 1);
    return it->at(index);
}

void LocalHttpServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        Connection connection;
        connection.socket = socket;
        connections_.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Looks the Connection up each time, since the hash may move its entries when others are
        // added, and a closed one is gone.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            auto it = connections_.find(socket);
            if (it != connections_.end())
                pump(*it);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readRequest(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->request += socket->readAll();
    // The request may arrive in pieces, so nothing is answered until the blank line is in. Bytes
    // that come after that are gathered but start no second answer.
    if (it->answering || !it->request.contains("\r\n\r\n"))
        return;
    // "GET <path> HTTP/1.1"
    const QList<QByteArray> requestLine = it->request.left(it->request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    const Fields fields = ParseFields(it->request);
    requests_.append(path);
    requestFields_.append(fields);
    it->answering = true;
    startAnswer(*it, path, fields);
}

QList<QByteArray> LocalHttpServer::FieldValues(int request, const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& field : requestFields_.value(request))
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(field.second);
    return values;
}

void LocalHttpServer::startAnswer(Connection& connection, const QString& path,
                                  const Fields& fields) {
    connection.answer = answerFor(path);
    bool deflate = connection.answer.deflateAlways;
    if (connection.answer.deflateWhenAsked) {
        for (const auto& field : fields)
            deflate =
                deflate || (field.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0 &&
                            Lists(field.second, "deflate"));
    }
    if (deflate) {
        // Done before bodySize is taken below, so the Content-Length and the sending loop count
        // the coded bytes.
        connection.answer.body = Deflated(connection.answer.body);
        connection.answer.headers.append(
            qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    }
    const Answer& answer = connection.answer;
    if (answer.dropWithoutAnswer) {
        // abort() can run the disconnected handler at once, which removes this Connection from the
        // hash, so nothing may touch it afterwards.
        connection.socket->abort();
        return;
    }
    connection.bodySize = answer.generatedBytes >= 0 ? answer.generatedBytes : answer.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason +
                      "\r\nConnection: close\r\n";
    if (answer.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    // The default, kBodyLength, gives a plain answer its Content-Length but a chunked one none:
    // there only a value of 0 or more is sent.
    const bool announce =
        answer.chunked ? answer.announcedLength >= 0 : answer.announcedLength != Answer::kNoLength;
    if (announce) {
        const qint64 length = answer.announcedLength == Answer::kBodyLength
                                  ? connection.bodySize
                                  : answer.announcedLength;
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    for (const auto& header : answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    connection.socket->write(head);
    pump(connection);
}

void LocalHttpServer::pump(Connection& connection) {
    // bytesWritten also comes for bytes queued before the hold point, so a held answer has to be
    // stopped here until ReleaseHeld().
    if (!connection.answering || connection.held)
        return;
    const Answer& answer = connection.answer;
    QTcpSocket* socket = connection.socket;
    while (connection.sent < connection.bodySize && socket->bytesToWrite() < kMaxQueuedBytes) {
        if (answer.holdAfter >= 0 && connection.sent >= answer.holdAfter) {
            connection.held = true;
            return;
        }
        qint64 end = std::min(connection.bodySize, connection.sent + kChunkBytes);
        // Ends a piece exactly at the hold point: with a body of 200000 bytes and holdAfter
        // 100000, the pieces end at 65536 and 100000.
        if (answer.holdAfter >= 0)
            end = std::min(end, answer.holdAfter);
        const qint64 count = end - connection.sent;
        // The size line of a chunk is hexadecimal: 65536 bytes are announced as 10000.
        if (answer.chunked)
            socket->write(QByteArray::number(count, 16) + "\r\n");
        if (answer.generatedBytes >= 0) {
            static const QByteArray block = Pattern(kChunkBytes);
            socket->write(block.constData(), count);
        } else {
            socket->write(answer.body.constData() + connection.sent, count);
        }
        if (answer.chunked)
            socket->write("\r\n");
        connection.sent = end;
    }
    // The loop can also end at the hold point because the queue is full. The answer is marked held
    // here too, so HeldCount() shows it without another bytesWritten. A hold point at or past the
    // body's end holds nothing.
    if (answer.holdAfter >= 0 && connection.sent >= answer.holdAfter &&
        connection.sent < connection.bodySize) {
        connection.held = true;
        return;
    }
    if (connection.sent < connection.bodySize)
        return;
    // pump() can run again after the body is done, while the socket still drains; lastChunkSent
    // keeps the empty chunk from going out twice.
    if (answer.chunked && !answer.chunkedUnfinished && !connection.lastChunkSent) {
        socket->write("0\r\n\r\n");
        connection.lastChunkSent = true;
    }
    socket->disconnectFromHost(); // after what is queued has gone out
}

bool SpinUntil(const std::function<bool()>& done, int guardMs) {
    QElapsedTimer guard;
    guard.start();
    // done() is asked before the guard, so a condition already met gives true whatever guardMs is.
    // The timer ends each turn of the loop, so done() is asked again even when no other event
    // comes.
    while (!done()) {
        if (guard.elapsed() > guardMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(kSpinPollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

quint16 UnusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() would give 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testhttp
