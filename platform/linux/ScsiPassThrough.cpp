// The SCSI frame through SG_IO, its command block as given.
#include "platform/linux/PassThroughFrames.h"

#include "platform/FrameBuffers.h"
#include "platform/linux/SgIo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace linuxdrives {

namespace {

Transfer transferOf(platform::PortTransfer t) {
    return t == platform::PortTransfer::In    ? Transfer::FromDevice
           : t == platform::PortTransfer::Out ? Transfer::ToDevice
                                              : Transfer::None;
}

} // namespace

bool scsiPassThrough(const DiskChannel& disk, platform::IoRequest& request, DWORD& error) {
    SCSI_PASS_THROUGH header;
    platform::PortTransfer t = platform::PortTransfer::None;
    if (!platform::readScsiFrame(request, disk.maxTransferBytes, header, t)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const Transfer transfer = transferOf(t);
    std::vector<uint8_t> data =
        platform::frameData(request, header.DataBufferOffset, header.DataTransferLength, t);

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
    // libata ends a command it gave up on at its time-out with CHECK
    // CONDITION and host status 0: a time-out all the same, as the port
    // driver fails one, and nothing of it goes back.
    if (outcome.scsiStatus == SCSISTAT_CHECK_CONDITION && outcome.ranOutOfTime) {
        error = ERROR_SEM_TIMEOUT;
        return false;
    }

    platform::ScsiOutcome answer;
    answer.status = outcome.scsiStatus;
    answer.dataIn = transfer == Transfer::FromDevice ? data.data() : nullptr;
    answer.transferred = outcome.transferred;
    answer.sense = &outcome.sense;
    platform::putScsiAnswer(header, request, answer);
    return true;
}

} // namespace linuxdrives
