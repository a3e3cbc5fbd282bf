/*
 * Turns one SCSI pass-through request into a ScsiExchange, runs the handler for its operation code
 * and writes the outcome back into the request. A false return means the request itself failed,
 * with a Windows error; a command the drive refuses still returns true and carries its status and
 * sense in the answer. Injected faults are taken before the handler runs, so a failed or timed-out
 * request never reaches it.
 */
#include "platform/simulated/ScsiFrames.h"

#include "platform/FrameBuffers.h"
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/FrameGate.h"
#include "platform/simulated/ScsiCommand.h"
#include "platform/simulated/SenseData.h"

namespace simulated {

bool handleScsiPassThrough(DriveCore& core, platform::IoRequest& request, DWORD& error) {
    const FrameGate gate = gateOf(core);
    if (!gate.acceptsScsi) {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
    SCSI_PASS_THROUGH header;
    platform::PortTransfer transfer = platform::PortTransfer::None;
    if (!platform::readScsiFrame(request, gate.maxTransfer, header, transfer)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const DataPhase phase = phaseOf(transfer);

    ScsiExchange x;
    x.ioctl = request.code;
    x.cdb.assign(header.Cdb, header.Cdb + header.CdbLength);
    x.phase = phase;
    x.timeoutSeconds = header.TimeOutValue;
    x.data =
        platform::frameData(request, header.DataBufferOffset, header.DataTransferLength, transfer);

    // Looked up before the faults are taken, because describe adds the inner ATA command to the
    // key they are matched by.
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
    // FailRequest and Timeout have returned by now; what is left is for the handler to act out.
    x.fault = fault;

    if (!entry) {
        checkCondition(x,
                       descriptorSense(kSenseIllegalRequest, kAscInvalidOperationCode, kAscqNone));
    } else if (!entry->handler(core, x, error)) {
        return false;
    }

    // The input was copied above: in and out may be the same buffer.
    platform::ScsiOutcome answer;
    answer.status = x.status;
    answer.dataIn = phase == DataPhase::In ? x.data.data() : nullptr;
    answer.transferred = x.transferred;
    answer.sense = &x.sense;
    platform::putScsiAnswer(header, request, answer);
    return true;
}

} // namespace simulated
