/*
 * Builds error lines in one string and writes them to the device log, doing nothing without one.
 */
#include "command/ErrorLines.h"

#include "log/DeviceLog.h"

namespace errorlines {

void writeNumberLine(DeviceLog* log, const char* text, qulonglong number, int base) {
    if (log == nullptr)
        return;
    // Error 87 in base 15 comes out as "5c", since 5*15+12 is 87.
    log->Write(QString::fromLatin1(text) + QString::number(number, base) + QStringLiteral("\r\n"));
}

void writeText(DeviceLog* log, const char* text) {
    if (log != nullptr)
        log->Write(text);
}

void writeText(DeviceLog* log, const QString& text) {
    if (log != nullptr)
        log->Write(text);
}

} // namespace errorlines
