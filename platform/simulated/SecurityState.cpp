/*
 * Keeps a simulated drive's security state in its own IDENTIFY sector and decides from it whether
 * an erase may run and for how long. eraseGate makes that decision from the security word, the
 * prepared flag and the diagnostic unlock; securityEraseDuration turns an open gate into a running
 * time, and securityEraseUnit asks the same gate before it wipes anything. Changes to the word go
 * through setSecurityWord, so the sector's checksum follows them.
 */
#include "platform/simulated/SecurityState.h"

#include "platform/simulated/DriveCore.h"
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/MakerPlatform.h"

#include <algorithm>
#include <limits>

namespace simulated {

namespace {

constexpr size_t kIntegrityByte = 510;
constexpr uint8_t kIntegritySignature = 0xA5;

// Word 89: bit 15 set, the time in bits 14:0; clear, in bits 7:0 (255
// meaning "more than 508 minutes"). Either way in units of 2 minutes.
constexpr uint16_t kExtendedTimeFormat = 1u << 15;
constexpr uint16_t kExtendedTimeMask = 0x7FFF;
constexpr uint16_t kShortTimeMask = 0x00FF;
constexpr uint32_t kEraseTimeUnitMs = 2 * 60 * 1000;
// What an SSD that reports no time takes for its block erase.
constexpr uint32_t kUnreportedEraseMs = 2000;

constexpr size_t kSecurityWordLowByte = 2 * kSecurityWord;

} // namespace

std::vector<uint8_t> userDataPattern() {
    std::vector<uint8_t> data(kUserDataSectors * kSectorBytes);
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t sector = i / kSectorBytes;
        // The final OR keeps every byte nonzero, so a zero can only come from an erase. Sector 1,
        // byte 2 gives 0x5A + 0x21 + 14 = 0x89.
        data[i] = static_cast<uint8_t>(0x5A + sector * 0x21 + (i % kSectorBytes) * 7) | 0x01;
    }
    return data;
}

SecurityState::SecurityState() : userData(userDataPattern()) {}

uint16_t securityWord(const DriveState& drive) {
    return identifyWord(drive.description.identify, kSecurityWord);
}

void setSecurityWord(DriveState& drive, uint16_t word) {
    Sector& id = drive.description.identify;
    id[kSecurityWordLowByte] = static_cast<uint8_t>(word & 0xFF);
    id[kSecurityWordLowByte + 1] = static_cast<uint8_t>(word >> 8);
    // Without the signature the last byte is not a checksum and must stay as the description gave
    // it.
    if (id[kIntegrityByte] != kIntegritySignature)
        return;
    // The checksum byte makes the sum of all 512 bytes zero.
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < id.size(); ++i)
        sum = static_cast<uint8_t>(sum + id[i]);
    // A sum of 0x30 stores 0xD0; a sum of 0 gives 0x100, which the cast cuts to 0.
    id[id.size() - 1] = static_cast<uint8_t>(0x100 - sum);
}

EraseGate eraseGate(const DriveState& drive) {
    const uint16_t word = securityWord(drive);
    if ((word & kSecuritySupported) == 0)
        return EraseGate::NotSupported;
    if (word & kSecurityFrozen)
        return EraseGate::Frozen;
    // The first match wins, so the order matters: securityEraseUnit counts PasswordSet as a wrong
    // password, and the refusals tested before it must not add to that count.
    if (!drive.fixed.erase.prepared)
        return EraseGate::NotPrepared;
    if (word & kSecurityCountExpired)
        return EraseGate::CountExpired;
    if (makerPlatform(drive.description) == MakerPlatform::Sorvik && !drive.sct.unlocked)
        return EraseGate::NotUnlocked;
    if (word & (kSecurityEnabled | kSecurityLocked))
        return EraseGate::PasswordSet;
    return EraseGate::Open;
}

uint32_t securityEraseDuration(const DriveState& drive, const AtaRegisters& /*in*/) {
    // Ask before securityEraseUnit runs: it clears the prepared flag, after which the gate is shut
    // and this gives 0.
    if (eraseGate(drive) != EraseGate::Open)
        return 0;
    // The registers do not tell a normal from an enhanced erase (the data
    // does): both take the normal erase's time.
    const uint16_t word = identifyWord(drive.description.identify, kEraseTimeWord);
    // 0x8005 and 0x0005 both mean 5 units, or 600000 ms; 0x8000 means 0 units and takes the
    // unreported time.
    const uint32_t units =
        (word & kExtendedTimeFormat) ? (word & kExtendedTimeMask) : (word & kShortTimeMask);
    if (units == 0)
        return kUnreportedEraseMs;
    static_assert(uint64_t(kExtendedTimeMask) * kEraseTimeUnitMs <=
                      std::numeric_limits<uint32_t>::max(),
                  "the longest erase time fits");
    return units * kEraseTimeUnitMs;
}

void vendorEraseReadiness(DriveState& drive, AtaExchange& x) {
    const uint16_t word = securityWord(drive);
    if (makerPlatform(drive.description) != MakerPlatform::Zentria ||
        (word & kSecurityFrozen) != 0 || x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    std::fill(x.data.begin(), x.data.end(), 0);
    x.data[0] = static_cast<uint8_t>(word & 0xFF);
    x.data[1] = static_cast<uint8_t>(word >> 8);
    x.transferred = kSectorBytes;
}

} // namespace simulated
