// SECURITY ERASE PREPARE (F3h) and SECURITY ERASE UNIT (F4h), acting on the
// drive's security state and user data as SecurityState.h describes. Each
// command is also recorded in the drive's erase record.
#include "platform/simulated/FixedPurposeCommands.h"
#include "platform/simulated/SecurityState.h"

#include <algorithm>

namespace simulated {

namespace {

// The erase sector: word 0 the control word, bytes 2-33 the password.
constexpr uint16_t kControlEnhanced = 1u << 1;
constexpr size_t kPasswordOffset = 2;
constexpr size_t kPasswordBytes = 32;

bool emptyPassword(const std::vector<uint8_t>& sector) {
    const auto first = sector.begin() + kPasswordOffset;
    return std::all_of(first, first + kPasswordBytes, [](uint8_t b) { return b == 0; });
}

void wrongPassword(DriveState& drive) {
    SecurityState& s = drive.security;
    if (++s.wrongPasswords >= kPasswordAttempts)
        setSecurityWord(drive, securityWord(drive) | kSecurityCountExpired);
}

} // namespace

void securityErasePrepare(DriveState& drive, AtaExchange& x) {
    EraseRecord& e = drive.fixed.erase;
    ++e.prepares;
    const uint16_t word = securityWord(drive);
    if ((word & kSecuritySupported) == 0 || (word & kSecurityFrozen) != 0) {
        e.prepared = false;
        abortCommand(x);
        return;
    }
    e.prepared = true;
}

void securityEraseUnit(DriveState& drive, AtaExchange& x) {
    // The count register is not looked at (the program sends 0 with a
    // one-sector transfer).
    EraseRecord& e = drive.fixed.erase;
    ++e.units;
    if (x.data.size() < kSectorBytes) {
        e.prepared = false;
        abortCommand(x);
        return;
    }
    std::copy(x.data.begin(), x.data.begin() + kSectorBytes, e.lastUnitSector.begin());
    x.transferred = kSectorBytes;

    const EraseGate gate = eraseGate(drive);
    e.prepared = false; // every UNIT needs a PREPARE of its own
    if (gate == EraseGate::PasswordSet || (gate == EraseGate::Open && !emptyPassword(x.data))) {
        wrongPassword(drive);
        abortCommand(x);
        return;
    }
    const uint16_t controlWord = static_cast<uint16_t>(x.data[0] | x.data[1] << 8);
    const bool enhancedRefused = (controlWord & kControlEnhanced) != 0 &&
                                 (securityWord(drive) & kSecurityEnhancedErase) == 0;
    if (gate != EraseGate::Open || enhancedRefused) {
        abortCommand(x);
        return;
    }

    SecurityState& s = drive.security;
    std::fill(s.userData.begin(), s.userData.end(), 0);
    s.wrongPasswords = 0;
    // An erase leaves the drive without a user password.
    setSecurityWord(drive, securityWord(drive) & ~(kSecurityEnabled | kSecurityLocked));
}

} // namespace simulated
