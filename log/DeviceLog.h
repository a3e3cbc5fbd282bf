// The optional plain-text device log. Writers compose whole lines; the log
// adds nothing. Writes from the worker and the GUI thread are serialised.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <mutex>

class DeviceLog {
public:
    DeviceLog();

    void Write(const QString& text);
    void Write(const char* text);

    // Closes the file when it is open (the name stays).
    void Close();
    // Names the file without opening it (the next write opens it).
    void SetFileName(const QString& name);

    QFile file;
    QString requestedName;
    // Set by the GUI thread, read by the worker.
    std::atomic<bool> openRequested;
    // Switched by the GUI thread, read by writers on both threads.
    std::atomic<int> enabled;

private:
    void writeBytes(const QByteArray& bytes);
    bool openFile();
    void restoreName();
    std::mutex mutex_;
    // QFile forgets its name when it is opened on a descriptor (file.fileName()
    // reads empty while the log is open); the name is kept here and given back
    // when the file is closed.
    QString openedName_;
};
