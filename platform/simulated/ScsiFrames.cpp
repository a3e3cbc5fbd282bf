#include "platform/simulated/ScsiFrames.h"

#include "platform/PortChecks.h"
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/ScsiCommand.h"
#include "platform/simulated/SenseData.h"

#include <algorithm>
#include <cstring>

namespace simulated {

namespace {

constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);

struct DriveGate {
    bool acceptsScsi;
    uint32_t maxTransfer;
};

DriveGate gateOf(DriveCore& core) {
    std::lock_guard<std::mutex> lock(core.stateMutex);
    return {core.state.description.acceptsScsiPassThrough, core.state.description.maxTransferBytes};
}

// The port driver's checks, in this back end's terms.
bool checkFrame(const SCSI_PASS_THROUGH& h, const platform::IoRequest& request,
                uint32_t maxTransfer, DataPhase& phase) {
    platform::PortTransfer t = platform::PortTransfer::None;
    if (!platform::checkScsiFrame(h, request, maxTransfer, t))
        return false;
    phase = t == platform::PortTransfer::In    ? DataPhase::In
            : t == platform::PortTransfer::Out ? DataPhase::Out
                                               : DataPhase::None;
    return true;
}

} // namespace

bool handleScsiPassThrough(DriveCore& core, platform::IoRequest& request, DWORD& error) {
    const DriveGate gate = gateOf(core);
    if (!gate.acceptsScsi) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    if (!request.in || request.inSize < kHeader || !request.out || request.outSize < kHeader) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    SCSI_PASS_THROUGH header;
    std::memcpy(&header, request.in, kHeader);
    DataPhase phase = DataPhase::None;
    if (!checkFrame(header, request, gate.maxTransfer, phase)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }

    ScsiExchange x;
    x.ioctl = request.code;
    x.cdb.assign(header.Cdb, header.Cdb + header.CdbLength);
    x.phase = phase;
    x.timeoutSeconds = header.TimeOutValue;
    const uint32_t offset = header.DataBufferOffset;
    if (phase == DataPhase::Out)
        x.data.assign(request.in + offset, request.in + offset + header.DataTransferLength);
    else if (phase == DataPhase::In)
        x.data.assign(header.DataTransferLength, 0);

    const ScsiCommandEntry* entry = findScsiCommand(x.cdb[0]);
    RequestKey key;
    key.ioctl = request.code;
    key.scsiOpcode = x.cdb[0];
    if (entry && entry->describe)
        entry->describe(x.cdb, key);
    std::optional<Fault> fault = core.faults.take(key);
    if (fault && fault->kind == Fault::FailRequest) {
        error = fault->windowsError;
        return false;
    }
    if (fault && fault->kind == Fault::Timeout) {
        waitTimeout(x.timeoutSeconds);
        error = ERROR_SEM_TIMEOUT;
        return false;
    }
    x.fault = fault;

    if (!entry) {
        checkCondition(x,
                       descriptorSense(kSenseIllegalRequest, kAscInvalidOperationCode, kAscqNone));
    } else if (!entry->handler(core, x, error)) {
        return false;
    }

    // The input was copied above: in and out may be the same buffer.
    header.ScsiStatus = x.status;
    header.DataTransferLength = static_cast<ULONG>(x.transferred);
    size_t senseBytes = 0;
    if (x.status == SCSISTAT_CHECK_CONDITION && header.SenseInfoLength > 0) {
        senseBytes = std::min<size_t>(header.SenseInfoLength, x.sense.size());
        std::memcpy(request.out + header.SenseInfoOffset, x.sense.data(), senseBytes);
    }
    header.SenseInfoLength = static_cast<UCHAR>(senseBytes);
    std::memcpy(request.out, &header, kHeader);

    uint64_t returned = kHeader;
    if (phase == DataPhase::In && x.transferred > 0) {
        std::memcpy(request.out + offset, x.data.data(), x.transferred);
        returned = std::max<uint64_t>(returned, uint64_t(offset) + x.transferred);
    }
    if (senseBytes > 0)
        returned = std::max<uint64_t>(returned, uint64_t(header.SenseInfoOffset) + senseBytes);
    request.bytesReturned = static_cast<DWORD>(returned);
    return true;
}

} // namespace simulated
