// The optional plain-text device log. Writers compose whole lines; the log
// adds nothing. Writes from the worker and the GUI thread are serialised.
#pragma once

#include <QFile>
#include <QString>

#include <mutex>

class DeviceLog {
public:
    DeviceLog();

    void Write(const QString& text);
    void Write(const char* text);

    // Closes the file when it is open (the name stays).
    void Close();

    QFile file;
    QString requestedName;
    bool openRequested;
    int enabled;

private:
    void writeBytes(const QByteArray& bytes);
    bool openFile();
    std::mutex mutex_;
    int fd_ = -1;
};
