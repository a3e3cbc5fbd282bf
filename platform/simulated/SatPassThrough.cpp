// SAT ATA PASS-THROUGH(16), operation code 85h: the ATA command inside a SCSI
// command block, decoded field by field and run like any ATA command.
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/ScsiCommand.h"
#include "platform/simulated/SenseData.h"

namespace simulated {

namespace {

using namespace satwire;

// The protocols this drive's translator carries out; the resets, device
// diagnostic, FPDMA and the response-information request it refuses.
bool protocolSupported(uint8_t protocol) {
    switch (protocol) {
    case kNonData:
    case kPioDataIn:
    case kPioDataOut:
    case kDma:
    case kUdmaDataIn:
    case kUdmaDataOut:
        return true;
    default:
        return false;
    }
}

struct SatBlock {
    uint8_t protocol = 0;
    bool extend = false;
    bool ckCond = false;
    bool tType = false;
    bool fromDevice = false; // T_DIR
    bool blocks = false;     // BYT_BLOK
    uint8_t tLength = 0;
    AtaRegisters registers;
};

SatBlock decode(const std::vector<uint8_t>& cdb) {
    SatBlock b;
    b.protocol = (cdb[kProtocolByte] >> kProtocolShift) & kProtocolMask;
    b.extend = cdb[kProtocolByte] & kExtendBit;
    const uint8_t flags = cdb[kFlagsByte];
    b.ckCond = flags & kCkCondBit;
    b.tType = flags & kTTypeBit;
    b.fromDevice = flags & kTDirFromDevice;
    b.blocks = flags & kBytBlokBit;
    b.tLength = flags & kTLengthMask;

    AtaRegisters& r = b.registers;
    r.features = cdb[kFeatures];
    r.count = cdb[kCount];
    r.lbaLow = cdb[kLbaLow];
    r.lbaMid = cdb[kLbaMid];
    r.lbaHigh = cdb[kLbaHigh];
    r.device = cdb[kDevice];
    r.command = cdb[kCommand];
    // With EXTEND 0 only the low-order bytes count; the high-order ones are ignored.
    if (b.extend) {
        r.extend = true;
        r.featuresHigh = cdb[kFeaturesHigh];
        r.countHigh = cdb[kCountHigh];
        r.lbaLowHigh = cdb[kLbaLowHigh];
        r.lbaMidHigh = cdb[kLbaMidHigh];
        r.lbaHighHigh = cdb[kLbaHighHigh];
    }
    return b;
}

} // namespace

void describeSatPassThrough16(const std::vector<uint8_t>& cdb, RequestKey& key) {
    if (cdb.size() < kPassThrough16Bytes)
        return;
    key.ataCommand = cdb[kCommand];
    key.ataFeature = cdb[kFeatures];
}

bool satPassThrough16(DriveCore& core, ScsiExchange& x, DWORD& error) {
    if (x.cdb.size() != kPassThrough16Bytes) {
        checkCondition(x, descriptorSense(kSenseIllegalRequest, kAscInvalidFieldInCdb, kAscqNone));
        return true;
    }
    const SatBlock block = decode(x.cdb);
    if (!protocolSupported(block.protocol) || x.data.size() % kSectorBytes != 0) {
        checkCondition(x, descriptorSense(kSenseIllegalRequest, kAscInvalidFieldInCdb, kAscqNone));
        return true;
    }

    // The data phase is the frame's own: DataIn and DataTransferLength, not
    // the block's T_DIR, T_LENGTH and count, and not the protocol's direction.
    // The drives this program was written for accept the frames where these
    // disagree and so does this one: a PIO data-out block sent with DataIn
    // set to read (the BIOS identity read), a count of 0 with a 512-byte
    // transfer (SECURITY ERASE UNIT), a PIO data-out block with no data at all
    // (the commands without data). A strict reading of SAT refuses them.
    AtaExchange ata;
    ata.in = block.registers;
    ata.phase = x.phase;
    ata.data = std::move(x.data);

    const AtaRun run = runAtaCommand(core, ata, x.timeoutSeconds, x.fault);
    x.data = std::move(ata.data);
    if (!run.requestOk) {
        error = run.error;
        return false;
    }
    // The returned registers say whether the command was a 48-bit one.
    AtaResult returned = ata.out;
    returned.extend = block.extend;
    if (ata.out.failed()) {
        // A translator reports a failed ATA command as ABORTED COMMAND with
        // the registers in an ATA Status Return descriptor.
        checkCondition(x, ataReturnSense(kSenseAbortedCommand, kAscNone, kAscqNone, returned));
        return true;
    }
    x.transferred = ata.transferred;
    if (block.ckCond) {
        // CK_COND asks for the registers even on success.
        x.status = SCSISTAT_CHECK_CONDITION;
        x.sense =
            ataReturnSense(kSenseRecoveredError, kAscNone, kAscqAtaInformationAvailable, returned);
    }
    return true;
}

} // namespace simulated
