// SAT ATA PASS-THROUGH(16), operation code 85h: the ATA command inside a SCSI
// command block, decoded field by field and run like any ATA command.
#include "platform/simulated/AtaExecution.h"
#include "platform/simulated/ScsiCommand.h"
#include "platform/simulated/SenseData.h"

namespace simulated {

namespace {

constexpr size_t kSat16Length = 16;

// Byte 1: MULTIPLE_COUNT (7-5), PROTOCOL (4-1), EXTEND (0).
constexpr int kProtocolByte = 1;
constexpr int kProtocolShift = 1;
constexpr uint8_t kProtocolMask = 0x0F;
constexpr uint8_t kExtendBit = 0x01;
// Byte 2: OFF_LINE (7-6), CK_COND (5), T_TYPE (4), T_DIR (3), BYT_BLOK (2), T_LENGTH (1-0).
constexpr int kFlagsByte = 2;
constexpr uint8_t kCkCondBit = 0x20;
constexpr uint8_t kTTypeBit = 0x10;
constexpr uint8_t kTDirBit = 0x08; // 1: from the device
constexpr uint8_t kBytBlokBit = 0x04;
constexpr uint8_t kTLengthMask = 0x03;

// Register bytes: the high-order byte of each register precedes its low byte.
constexpr int kFeaturesHigh = 3, kFeatures = 4;
constexpr int kCountHigh = 5, kCount = 6;
constexpr int kLbaLowHigh = 7, kLbaLow = 8;
constexpr int kLbaMidHigh = 9, kLbaMid = 10;
constexpr int kLbaHighHigh = 11, kLbaHigh = 12;
constexpr int kDevice = 13, kCommand = 14;

enum Protocol : uint8_t {
    kHardReset = 0,
    kSoftReset = 1,
    kNonData = 3,
    kPioDataIn = 4,
    kPioDataOut = 5,
    kDma = 6,
    kDeviceDiagnostic = 8,
    kUdmaDataIn = 10,
    kUdmaDataOut = 11,
    kReturnResponse = 15,
};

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
    b.fromDevice = flags & kTDirBit;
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
    if (cdb.size() < kSat16Length)
        return;
    key.ataCommand = cdb[kCommand];
    key.ataFeature = cdb[kFeatures];
}

bool satPassThrough16(DriveCore& core, ScsiExchange& x, DWORD& error) {
    if (x.cdb.size() != kSat16Length) {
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
    if (ata.out.failed()) {
        // A translator reports a failed ATA command as ABORTED COMMAND with
        // the registers in an ATA Status Return descriptor.
        checkCondition(
            x, ataReturnSense(kSenseAbortedCommand, kAscNone, kAscqNone, ata.out, block.extend));
        return true;
    }
    x.transferred = ata.transferred;
    if (block.ckCond) {
        // CK_COND asks for the registers even on success.
        x.status = SCSISTAT_CHECK_CONDITION;
        x.sense = ataReturnSense(kSenseRecoveredError, kAscNone, kAscqAtaInformationAvailable,
                                 ata.out, block.extend);
    }
    return true;
}

} // namespace simulated
