// SmartCheckStatus: after every step of an SCT exchange, poll the drive's SCT
// status until its device state says ready. Through the SCSI pass-through the
// status is not read at all: the drive counts as ready at once.
#include "engine/QCDevice.h"
#include "engine/SctExchange.h"

#include <QString>

#include <cstring>
#include <limits>

namespace {

constexpr char kEnterLine[] = "SmartCheckStatus Enter\r\n";
constexpr char kRequestLine[] = "SmartCheckStatus sending SCT status request\r\n";
constexpr char kExhaustedLine[] = "SmartCheckStatus Exhausted retires\r\n";
constexpr char kExitLine[] = "SmartCheckStatus Exit\r\n\r\n";

// The frame's time-out in whole seconds, truncated as the original's
// conversion did; values outside an int are clamped.
int wholeSeconds(double seconds) {
    // The negated comparison also sends NaN to 0, along with zero and negative values; 5.9 seconds
    // becomes 5.
    if (!(seconds > 0))
        return 0;
    // Converting a double beyond int's range is undefined behaviour, so the limit is tested before
    // the cast.
    if (seconds >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(seconds);
}

// The bytes print in decimal, the action's high byte first: action C001h shows as 192.1.
QString deviceStateLine(const uint8_t* status) {
    return QStringLiteral("SmartCheckStatus return Device State") +
           QString::number(status[sct::kStatusDeviceStateByte]) +
           QStringLiteral("\r\nLast Action Code") +
           QString::number(status[sct::kStatusActionHighByte]) + QStringLiteral(".") +
           QString::number(status[sct::kStatusActionLowByte]) + QStringLiteral(" \r\n");
}

} // namespace

// Returns true on failure. Over ATA, success needs a single poll in which the command returned 0,
// the format version is 3 and the device state is 0. With polls at zero or below the loop never
// runs and the result is failure.
bool QCDevice::SmartCheckStatus(double timeoutSeconds, int polls) {
    log.Write(kEnterLine);
    const DriveTransport transport = commands.GetTransport(driveHandle);
    if (driveHandle == INVALID_HANDLE_VALUE || driveHandle == nullptr) {
        SendStatus(StatusSctStatusFailed);
        log.Write(kExitLine);
        return true;
    }

    bool exhausted = true;
    bool failed = true;
    for (int poll = 0; poll < polls; ++poll) {
        log.Write(kRequestLine);
        sct::prepareCommand(*this, wholeSeconds(timeoutSeconds));
        if (transport == TransportScsi)
            return false;

        // Zeroed anew for each poll, so an earlier answer cannot be taken for this one. With a
        // transport that is neither ATA nor SCSI nothing is read: the zero state byte counts as
        // ready, and the zero version byte makes the first poll end in failure.
        uint8_t status[512] = {};
        bool pollFailed = true;
        if (transport == TransportAta) {
            std::memset(command.taskFile, 0, sizeof command.taskFile);
            std::memcpy(command.taskFile, sct::kStatusReadTaskFile,
                        sizeof sct::kStatusReadTaskFile);
            command.lastResult =
                commands.DriveCommandAta(driveHandle, command.taskFile, command.timeoutSeconds,
                                         command.sectorCount, status, sct::kDirectionRead);
            pollFailed = command.lastResult != 0;
        }
        log.Write(kRequestLine);
        if (status[sct::kStatusFormatVersionByte] != sct::kStatusFormatVersion)
            pollFailed = true;
        log.Write(deviceStateLine(status));

        if (status[sct::kStatusDeviceStateByte] == sct::kDeviceStateReady) {
            exhausted = false;
            failed = pollFailed;
            break;
        }
        WaitMs(sct::kPollPauseMs);
        // Only a good answer with a busy state is polled again. A bad one ends the loop here, with
        // failed still true from its initial value and without the line for used-up polls.
        if (pollFailed) {
            exhausted = false;
            break;
        }
    }
    if (exhausted)
        log.Write(kExhaustedLine);
    if (failed)
        SendStatus(StatusSctStatusFailed);
    log.Write(kExitLine);
    return failed;
}
