#include "platform/linux/SgIo.h"

#include "platform/linux/ErrnoMap.h"
#include "platform/linux/SatSense.h"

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
// The time-out the block layer gives an SG_IO that asks for none
// (BLK_DEFAULT_SG_TIMEOUT).
constexpr unsigned kDefaultTimeoutMs = 60 * 1000;

// SCSI status values after which the data phase ran.
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusConditionMet = 0x04;

// NO SENSE, like RECOVERED ERROR (CK_COND's answer), is a command that
// completed.
constexpr uint8_t kNoSense = 0x00;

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

// The kernel ends a command at its time-out at the earliest.
bool ranOutOfTime(const sg_io_hdr_t& h) {
    const unsigned timeout = h.timeout != 0 ? h.timeout : kDefaultTimeoutMs;
    return h.duration >= timeout;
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

bool commandCompleted(uint8_t status, const unsigned char* sense, size_t senseBytes) {
    if (status == kStatusGood || status == kStatusConditionMet)
        return true;
    sat::SenseCode code;
    if (status != kStatusCheckCondition || !sat::senseCodeOf(sense, senseBytes, code))
        return false;
    return code.key == kNoSense || code.key == satwire::kSenseRecoveredError;
}

// The data bytes moved: the transfer less the kernel's residual count. The
// kernel leaves that count at 0 when a command fails before or in its data
// phase (libata does for every failed ATA command), so a failed command
// without a residual moved nothing.
uint32_t bytesMoved(const sg_io_hdr_t& h, const unsigned char* sense, size_t senseBytes) {
    if (h.resid <= 0 && !commandCompleted(h.status, sense, senseBytes))
        return 0;
    const int64_t moved = int64_t(h.dxfer_len) - std::max(h.resid, 0);
    return static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, h.dxfer_len));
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
    outcome.transferred = bytesMoved(h, sense.data(), senseBytes);
    outcome.ranOutOfTime = ranOutOfTime(h);
    return ERROR_SUCCESS;
}

} // namespace linuxdrives
