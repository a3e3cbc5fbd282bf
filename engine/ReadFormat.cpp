// ReadFormat: the drive's format data through SctFormat with function 0, the
// request and then its answer from log E1h, each followed by a status poll.
// The caller's sector is written only when every step succeeded.
#include "engine/FormatData.h"
#include "engine/QCDevice.h"
#include "engine/SctExchange.h"

#include <cstring>

namespace {

constexpr int kTimeoutSeconds = 20;

} // namespace

bool QCDevice::ReadFormat(uint8_t* sector) {
    const bool driveOpen = driveHandle != INVALID_HANDLE_VALUE && driveHandle != nullptr;
    // Nowhere to put the data fails like no drive: nothing is sent.
    bool failed = !driveOpen || sector == nullptr;
    log.Write("ReadFormat Enter\r\n");
    const DriveTransport transport = commands.GetTransport(driveHandle);
    log.Write("ReadFormat sending Format read request \r\n");
    if (!failed) {
        sct::prepareCommand(*this, kTimeoutSeconds);
        if (sct::writeKeySector(*this, transport, SctFormat, formatdata::kReadFunction))
            failed = true;
    }
    if (SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls))
        failed = true;

    log.Write("ReadFormat sending Format read data command \r\n");
    if (!failed) {
        sct::prepareCommand(*this, kTimeoutSeconds);
        if (sct::readAnswer(*this, transport))
            failed = true;
    }
    if (SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls))
        failed = true;

    if (!failed)
        std::memcpy(sector, command.dataIn, formatdata::kSectorBytes);
    log.Write("ReadFormat Exit\r\n\r\n");
    return failed;
}
