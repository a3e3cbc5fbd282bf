// The error-line convention of the command layer: a fixed text, directly
// followed by a number in the command's base, then "\r\n". A text that ends
// in a blank keeps it before the number.
#pragma once

#include <QString>

class DeviceLog;

namespace errorlines {

// The generic commands (and the ATA microcode download) write their numbers
// in base 15: digits 0-9 and a-e, no prefix.
constexpr int kDriveCommandBase = 15;
// Every other command writes decimal.
constexpr int kDecimal = 10;

// "<text><number in base>\r\n"; nothing without a log.
void writeNumberLine(DeviceLog* log, const char* text, qulonglong number, int base);
// A fixed text as it stands (it carries its own line end); nothing without a log.
void writeText(DeviceLog* log, const char* text);
void writeText(DeviceLog* log, const QString& text);

} // namespace errorlines
