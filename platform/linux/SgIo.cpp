#include "platform/linux/SgIo.h"

#include "platform/linux/ErrnoMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <scsi/sg.h>

namespace linuxdrives {

namespace {

// Host adapter status values of the SCSI mid layer.
constexpr unsigned kHostOk = 0x00;
constexpr unsigned kHostNoConnect = 0x01;
constexpr unsigned kHostTimeOut = 0x03;
constexpr unsigned kHostBadTarget = 0x04;
constexpr unsigned kHostTransportDisrupted = 0x0E;
constexpr unsigned kHostTransportFailfast = 0x0F;

// Driver status: the low nibble names the outcome; sense data that came
// along (DRIVER_SENSE) is no failure.
constexpr unsigned kDriverStatusMask = 0x0F;
constexpr unsigned kDriverOk = 0x00;
constexpr unsigned kDriverTimeout = 0x06;
constexpr unsigned kDriverSense = 0x08;

constexpr uint64_t kMillisecondsPerSecond = 1000;

int directionOf(Transfer transfer) {
    switch (transfer) {
    case Transfer::ToDevice:
        return SG_DXFER_TO_DEV;
    case Transfer::FromDevice:
        return SG_DXFER_FROM_DEV;
    case Transfer::None:
    default:
        return SG_DXFER_NONE;
    }
}

unsigned timeoutMs(uint32_t seconds) {
    const uint64_t ms = uint64_t(seconds) * kMillisecondsPerSecond;
    return static_cast<unsigned>(std::min<uint64_t>(ms, std::numeric_limits<unsigned>::max()));
}

DWORD outcomeError(const sg_io_hdr_t& h) {
    const unsigned host = h.host_status;
    const unsigned driver = h.driver_status & kDriverStatusMask;
    if (host == kHostTimeOut || driver == kDriverTimeout)
        return ERROR_SEM_TIMEOUT;
    if (host == kHostNoConnect || host == kHostBadTarget || host == kHostTransportDisrupted ||
        host == kHostTransportFailfast)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (host != kHostOk || (driver != kDriverOk && driver != kDriverSense))
        return ERROR_IO_DEVICE;
    return ERROR_SUCCESS;
}

} // namespace

DWORD sendSgIo(const SystemCalls& calls, int fd, const SgCommand& command, SgOutcome& outcome) {
    outcome = SgOutcome{};
    std::array<unsigned char, 16> cdb{};
    if (!command.cdb || command.cdbLength == 0 || command.cdbLength > cdb.size())
        return ERROR_INVALID_PARAMETER;
    std::memcpy(cdb.data(), command.cdb, command.cdbLength);
    std::array<unsigned char, kSenseBufferBytes> sense{};

    const Transfer transfer = command.dataBytes == 0 ? Transfer::None : command.transfer;
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.dxfer_direction = directionOf(transfer);
    h.cmd_len = command.cdbLength;
    h.mx_sb_len = static_cast<unsigned char>(sense.size());
    h.dxfer_len = transfer == Transfer::None ? 0 : command.dataBytes;
    h.dxferp = transfer == Transfer::None ? nullptr : command.data;
    h.cmdp = cdb.data();
    h.sbp = sense.data();
    h.timeout = timeoutMs(command.timeoutSeconds);

    const int err = calls.ioctl(fd, SG_IO, &h);
    if (err != 0)
        return windowsErrorOfErrno(err);
    const DWORD error = outcomeError(h);
    if (error != ERROR_SUCCESS)
        return error;

    outcome.scsiStatus = h.status;
    const size_t senseBytes = std::min<size_t>(h.sb_len_wr, sense.size());
    outcome.sense.assign(sense.begin(), sense.begin() + senseBytes);
    const int64_t moved = int64_t(h.dxfer_len) - std::max(h.resid, 0);
    outcome.transferred = static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, h.dxfer_len));
    return ERROR_SUCCESS;
}

} // namespace linuxdrives
