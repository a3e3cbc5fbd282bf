// SMART READ LOG (B0h/D5h) and SMART WRITE LOG (B0h/D6h) for the logs of the
// SCT command transport. Each log is one sector; the SMART signature 4Fh/C2h
// must stand in LBA mid/high.
#include "platform/simulated/AtaCommandTable.h"
#include "platform/simulated/DriveCore.h"
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/SctActions.h"
#include "platform/simulated/VendorBiosCommands.h"

namespace simulated {

namespace {

constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;
constexpr uint8_t kOneSector = 1;

// IDENTIFY word 206 bit 0: the SCT command transport. A drive without it
// aborts access to the SCT logs, as real drives (and QEMU's disks) do.
constexpr int kSctCommandTransportWord = 206;
constexpr uint16_t kSctSupported = 1u << 0;

bool hasSctTransport(const DriveState& drive) {
    return identifyWord(drive.description.identify, kSctCommandTransportWord) & kSctSupported;
}

bool hasSmartSignature(const AtaRegisters& in) {
    return in.lbaMid == kSmartLbaMid && in.lbaHigh == kSmartLbaHigh;
}

// Both logs are one sector long, and the transfer must hold it.
bool oneSector(const AtaExchange& x) {
    return x.in.count == kOneSector && x.data.size() >= kSectorBytes;
}

} // namespace

void smartReadLog(DriveState& drive, AtaExchange& x) {
    if (!hasSmartSignature(x.in) || !oneSector(x) || !hasSctTransport(drive)) {
        abortCommand(x);
        return;
    }
    switch (x.in.lbaLow) {
    case kSctStatusLog:
        sctStatusRead(drive, x);
        break;
    case kSctAnswerLog:
        sctAnswerRead(drive, x);
        break;
    default: // the other logs are not emulated
        abortCommand(x);
        break;
    }
}

void smartWriteLog(DriveState& drive, AtaExchange& x) {
    // B0h/D6h without the SMART signature is the maker's vendor command of
    // the BIOS identity read and the BIOS download.
    if (!hasSmartSignature(x.in)) {
        vendorB0Write(drive, x);
        return;
    }
    // The entry lets every data phase through for the vendor commands; the
    // log write itself needs its sector sent to the drive.
    if (x.phase != DataPhase::Out || !oneSector(x) || x.in.lbaLow != kSctStatusLog ||
        !hasSctTransport(drive)) {
        abortCommand(x);
        return;
    }
    sctKeySectorWrite(drive, x);
}

} // namespace simulated
