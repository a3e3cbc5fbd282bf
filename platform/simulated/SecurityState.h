// The ATA security feature set of a simulated drive, and the user data an
// erase wipes.
//
// The model, as the maker's drives behave:
// - The security state is IDENTIFY word 128 of the drive's own IDENTIFY data
//   (the description gives the power-on state; the commands change it there),
//   so IDENTIFY always reports what the erase commands act on.
// - With no user password set (security supported, not enabled) the drive
//   erases with an empty password, named as master or user: the factory
//   master password is empty. A drive with a password set (enabled, and so
//   also a locked one) asks for it, and this simulation knows none: every
//   erase of such a drive is a wrong password. Five wrong passwords set the
//   attempt counter expired (bit 4) until the drive is powered off.
// - SECURITY ERASE PREPARE is refused when security is not supported or the
//   drive is frozen. SECURITY ERASE UNIT is refused (Error ABRT) when security
//   is not supported, the drive is frozen, no PREPARE came since the last
//   UNIT, the counter has expired, the password is wrong, or an enhanced
//   erase is asked for that word 128 bit 5 does not offer. Every UNIT uses up
//   the PREPARE before it.
// - Sorvik-platform drives take the erase only after a diagnostic unlock
//   since the drive was opened or reset: the program unlocks them first.
//   Zentria-platform drives are erased without the unlock; the program first
//   sends them the vendor command FEh/03h, which they refuse while frozen.
// - An accepted erase takes word 89's time (2-minute units; 0, "not
//   reported", is an SSD's few seconds), through the platform clock, and then
//   leaves zeros in the whole data area. A frame whose time-out is shorter
//   fails with ERROR_SEM_TIMEOUT and the drive erases nothing.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/SimulatedBackend.h"

#include <cstdint>
#include <vector>

namespace simulated {

struct DriveState;

// IDENTIFY word 128, the security status.
constexpr int kSecurityWord = 128;
constexpr uint16_t kSecuritySupported = 1u << 0;
constexpr uint16_t kSecurityEnabled = 1u << 1;
constexpr uint16_t kSecurityLocked = 1u << 2;
constexpr uint16_t kSecurityFrozen = 1u << 3;
constexpr uint16_t kSecurityCountExpired = 1u << 4;
constexpr uint16_t kSecurityEnhancedErase = 1u << 5;
// IDENTIFY words 89 and 90: the normal and enhanced erase times.
constexpr int kEraseTimeWord = 89;
// The attempts a drive allows before its counter expires.
constexpr int kPasswordAttempts = 5;

// The user data: a few sectors, each filled with a pattern of its own, so a
// test can tell erased data from data that was left alone.
constexpr size_t kUserDataSectors = 8;
std::vector<uint8_t> userDataPattern();

struct SecurityState {
    SecurityState();
    std::vector<uint8_t> userData; // kUserDataSectors sectors
    int wrongPasswords = 0;        // since power-on
};

uint16_t securityWord(const DriveState& drive);
// Sets word 128, keeping the IDENTIFY integrity checksum right.
void setSecurityWord(DriveState& drive, uint16_t word);

// Whether SECURITY ERASE UNIT can go ahead, from the state alone (the
// password and the erase mode come with the data).
enum class EraseGate {
    Open,
    NotSupported,
    Frozen,
    NotPrepared,
    CountExpired,
    NotUnlocked, // a Sorvik-platform drive without the diagnostic unlock
    PasswordSet, // enabled or locked: the empty password is a wrong one
};
EraseGate eraseGate(const DriveState& drive);

// How long SECURITY ERASE UNIT runs: word 89's time when the drive will take
// the erase, 0 when it refuses it at once.
uint32_t securityEraseDuration(const DriveState& drive, const AtaRegisters& in);

// FEh, features 03h: the Zentria platform's erase readiness check, one
// sector whose word 0 is the security word. Refused while frozen, and by
// every drive not of that platform.
void vendorEraseReadiness(DriveState& drive, AtaExchange& x);

} // namespace simulated
