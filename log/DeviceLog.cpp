#include "log/DeviceLog.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The log is appended to, never truncated. O_NOFOLLOW: a symbolic link planted
// under the log's name makes the open fail instead of appending to its target.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
constexpr mode_t kFileMode = 0644;

} // namespace

DeviceLog::DeviceLog() : openRequested(false), enabled(0) {}

void DeviceLog::Write(const QString& text) {
    // One byte per character, as the 8-bit stream of the original wrote them,
    // so bytes that came from a drive reach the file unchanged.
    writeBytes(text.toLatin1());
}

void DeviceLog::Write(const char* text) {
    if (text == nullptr)
        return;
    writeBytes(QByteArray(text));
}

void DeviceLog::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file.isOpen())
        file.close();
    restoreName();
}

void DeviceLog::SetFileName(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file.isOpen())
        file.close();
    file.setFileName(name);
    openedName_ = name;
}

void DeviceLog::restoreName() {
    if (!file.isOpen() && file.fileName().isEmpty() && !openedName_.isEmpty())
        file.setFileName(openedName_);
}

bool DeviceLog::openFile() {
    const QByteArray path = QFile::encodeName(file.fileName());
    const int fd = ::open(path.constData(), kOpenFlags, kFileMode);
    if (fd < 0)
        return false;
    const QString name = file.fileName();
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    openedName_ = name;
    return true;
}

void DeviceLog::writeBytes(const QByteArray& bytes) {
    // One lock around the whole write: each call's text reaches the file
    // whole, in the order the calls took the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled == 0)
        return;
    restoreName(); // closed behind the log's back: the name it had stays
    if (!file.isOpen() && file.fileName().isEmpty())
        return;
    if (file.handle() == -1 && !openFile())
        return; // dropped; the next write tries the open again
    if (bytes.isEmpty())
        return;
    file.write(bytes);
    file.flush();
}
