// The SCSI frame through SG_IO, its command block as given.
#include "platform/linux/PassThroughFrames.h"

#include "platform/PortChecks.h"
#include "platform/linux/SgIo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace linuxdrives {

namespace {

constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);

// The port driver's checks, in this back end's terms.
bool checkFrame(const SCSI_PASS_THROUGH& h, const platform::IoRequest& request,
                uint32_t maxTransfer, Transfer& transfer) {
    platform::PortTransfer t = platform::PortTransfer::None;
    if (!platform::checkScsiFrame(h, request, maxTransfer, t))
        return false;
    transfer = t == platform::PortTransfer::In    ? Transfer::FromDevice
               : t == platform::PortTransfer::Out ? Transfer::ToDevice
                                                  : Transfer::None;
    return true;
}

} // namespace

bool scsiPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    if (!request.in || request.inSize < kHeader || !request.out || request.outSize < kHeader) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    SCSI_PASS_THROUGH header;
    std::memcpy(&header, request.in, kHeader);
    Transfer transfer = Transfer::None;
    if (!checkFrame(header, request, disk.maxTransferBytes, transfer)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }

    // The data goes through a buffer of its own: in and out may be the same.
    const uint32_t offset = header.DataBufferOffset;
    std::vector<uint8_t> data;
    if (transfer == Transfer::ToDevice)
        data.assign(request.in + offset, request.in + offset + header.DataTransferLength);
    else if (transfer == Transfer::FromDevice)
        data.assign(header.DataTransferLength, 0);

    SgCommand command;
    command.cdb = header.Cdb;
    command.cdbLength = header.CdbLength;
    command.transfer = transfer;
    command.data = data.data();
    command.dataBytes = static_cast<uint32_t>(data.size());
    command.timeoutSeconds = header.TimeOutValue;
    SgOutcome outcome;
    error = sendSgIo(*disk.calls, disk.fd, command, outcome);
    if (error != ERROR_SUCCESS)
        return false;

    header.ScsiStatus = outcome.scsiStatus;
    header.DataTransferLength = outcome.transferred;
    size_t senseBytes = 0;
    if (outcome.scsiStatus == SCSISTAT_CHECK_CONDITION && header.SenseInfoLength > 0) {
        senseBytes = std::min<size_t>(header.SenseInfoLength, outcome.sense.size());
        // A status without sense leaves nothing to copy (and no source).
        if (senseBytes > 0)
            std::memcpy(request.out + header.SenseInfoOffset, outcome.sense.data(), senseBytes);
    }
    header.SenseInfoLength = static_cast<UCHAR>(senseBytes);
    std::memcpy(request.out, &header, kHeader);

    uint64_t returned = kHeader;
    if (transfer == Transfer::FromDevice && outcome.transferred > 0) {
        std::memcpy(request.out + offset, data.data(), outcome.transferred);
        returned = std::max<uint64_t>(returned, uint64_t(offset) + outcome.transferred);
    }
    if (senseBytes > 0)
        returned = std::max<uint64_t>(returned, uint64_t(header.SenseInfoOffset) + senseBytes);
    request.bytesReturned = static_cast<DWORD>(returned);
    return true;
}

} // namespace linuxdrives
