// The step of EventSecureErase: checks that the drive can be erased, then
// SECURITY ERASE PREPARE and SECURITY ERASE UNIT with an empty password.
//
// Variant 0 (drives that are not Zentria-platform drives) unlocks the
// vendor functions and reads the security word of IDENTIFY DEVICE, up to
// three times; variant 1 (Zentria-platform drives) sends one vendor command
// instead.
//
// Two choices of ours:
// - An attempt whose IDENTIFY read fails counts as "no security support":
//   the buffer then holds no IDENTIFY data, so its word 128 is not read.
// - A drive that refuses PREPARE or UNIT fails the erase in every form. The
//   refusal comes back as CHECK CONDITION on a SCSI frame and as ERR (or DF)
//   in the returned Status of an ATA frame; only variant 0 on ATA writes its
//   ERROR lines for it (with the Error register, which says why), the other
//   forms fail without a line of their own.
#include "command/HeapFrame.h"
#include "command/PassThroughFrames.h"
#include "command/ReturnedStatus.h"
#include "engine/EraseTimeout.h"
#include "engine/QCDevice.h"

#include <cstring>

namespace {

constexpr int kAttempts = 3;
// The unlocked drive needs a moment before its IDENTIFY data is current.
constexpr unsigned long kPauseAfterUnlockMs = 3000;
// Bit 1 of the erase control word: the enhanced erase.
constexpr uint16_t kControlEnhanced = 1u << 1;
// The numbers of the erase's ERROR lines.
constexpr int kErrorLineBase = 25;

constexpr char kTitle[] = "Secure Erase";

// IDENTIFY DEVICE word 128, the security status.
constexpr size_t kIdentifyBytes = 512;
constexpr size_t kSecurityWordByte = 2 * 128;
constexpr uint16_t kSecuritySupported = 1u << 0;
constexpr uint16_t kSecurityEnabled = 1u << 1;
constexpr uint16_t kSecurityFrozen = 1u << 3;

// Why an attempt of variant 0 did not lead to the erase.
enum class Refusal { None, UnlockFailed, NoSecuritySupport, Frozen, Locked };

// The line an attempt writes for its reason (none for the unlock, whose own
// lines tell), and the message after the last attempt.
struct RefusalText {
    Refusal refusal;
    const char* logLine;
    const char* message;
};
constexpr RefusalText kRefusalTexts[] = {
    {Refusal::UnlockFailed, nullptr, "DiagUnlock Failed"},
    {Refusal::NoSecuritySupport, "SecureErase - drive has no security support\r\n",
     "Drive has no security support"},
    {Refusal::Frozen, "SecureErase - Drive Frozen.  Cannot be erased\r\n",
     "Drive Frozen. Cannot be erased"},
    {Refusal::Locked, "SecureErase - Drive is Locked.  Cannot be erased\r\n",
     "Drive is Locked. Cannot be erased"},
};

// The security word's tests, in this order: supported must be set; frozen
// and enabled must be clear. Enabled (bit 1), not locked (bit 2): a drive
// with any password set is refused.
struct SecurityTest {
    uint16_t bit;
    bool required; // true: the bit must be set; false: it must be clear
    Refusal refusal;
};
constexpr SecurityTest kSecurityTests[] = {
    {kSecuritySupported, true, Refusal::NoSecuritySupport},
    {kSecurityFrozen, false, Refusal::Frozen},
    {kSecurityEnabled, false, Refusal::Locked},
};

// Variant 1's vendor command FEh, features 03h: a one-sector PIO data-in
// read whose data is not used.
constexpr int kVendorTimeoutSeconds = 10;
constexpr int kVendorSectors = 1;
constexpr uint8_t kDirectionRead = 0;
constexpr uint8_t kVendorTaskFile[8] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00};
constexpr uint8_t kVendorCdb[16] = {0x85, 0x08, 0x0E, 0x00, 0x03, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00};
constexpr char kVendorFailedMessage[] = "Drive Frozen. Cannot be erased";

const RefusalText& textOf(Refusal refusal) {
    for (const RefusalText& t : kRefusalTexts)
        if (t.refusal == refusal)
            return t;
    return kRefusalTexts[0];
}

Refusal checkSecurityWord(uint16_t word) {
    for (const SecurityTest& test : kSecurityTests)
        if (((word & test.bit) != 0) != test.required)
            return test.refusal;
    return Refusal::None;
}

QString errorLine(const char* text, uint8_t errorRegister) {
    return QString(text) + QString::number(errorRegister, kErrorLineBase) + "\r\n";
}

// The SECURITY ERASE UNIT data sector: the control word in word 0, an empty
// password, the rest zero.
void putEraseSector(uint8_t* at, uint16_t controlWord) {
    std::memset(at, 0, frames::kSectorBytes);
    at[0] = static_cast<uint8_t>(controlWord & 0xFF);
    at[1] = static_cast<uint8_t>(controlWord >> 8);
}

// One attempt of variant 0: unlock, pause, IDENTIFY, the security word.
Refusal eraseCheckAttempt(QCDevice& engine) {
    if (engine.DiagUnlock()) {
        engine.SendStatus(StatusEraseFailed);
        return Refusal::UnlockFailed;
    }
    engine.WaitMs(kPauseAfterUnlockMs);
    uint8_t identify[kIdentifyBytes];
    if (engine.ReadIdentify(identify) != 0)
        return Refusal::NoSecuritySupport;
    const uint16_t word =
        static_cast<uint16_t>(identify[kSecurityWordByte] | identify[kSecurityWordByte + 1] << 8);
    return checkSecurityWord(word);
}

bool eraseChecksPass(QCDevice& engine) {
    Refusal last = Refusal::None;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        last = eraseCheckAttempt(engine);
        if (last == Refusal::None)
            return true;
        if (const char* line = textOf(last).logLine)
            engine.log.Write(line);
    }
    emit engine.infoMessage(kTitle, textOf(last).message);
    return false;
}

bool vendorCommandPasses(QCDevice& engine) {
    const DriveTransport transport = engine.commands.GetTransport(engine.driveHandle);
    CommandBlock& c = engine.command;
    c.lastResult = 0;
    c.timeoutSeconds = kVendorTimeoutSeconds;
    c.sectorCount = kVendorSectors;
    bool passed = false;
    if (transport == TransportAta) {
        std::memset(c.taskFile, 0, sizeof c.taskFile);
        std::memcpy(c.taskFile, kVendorTaskFile, sizeof kVendorTaskFile);
        c.lastResult =
            engine.commands.DriveCommandAta(engine.driveHandle, c.taskFile, kVendorTimeoutSeconds,
                                            c.sectorCount, c.dataIn, kDirectionRead);
        passed = c.lastResult == 0;
    } else if (transport == TransportScsi) {
        std::memcpy(c.taskFile, kVendorCdb, sizeof kVendorCdb);
        std::memset(c.dataOut, 0, sizeof c.dataOut);
        c.lastResult = engine.commands.DriveCommandScsi(engine.driveHandle, c.taskFile, c.dataOut,
                                                        c.timeoutSeconds, c.sectorCount, c.dataIn,
                                                        kDirectionRead);
        passed = c.lastResult == 0;
    }
    if (!passed)
        emit engine.infoMessage(kTitle, kVendorFailedMessage);
    return passed;
}

// PREPARE, then UNIT with the erase sector, each in the form the drive's
// transport takes at that moment; UNIT waits at least unitTimeoutSeconds.
// True when the drive took both.
bool prepareAndErase(QCDevice& engine, bool variant, uint32_t unitTimeoutSeconds) {
    HeapFrame ata(frames::kAtaFrameBytes);
    HeapFrame scsi(frames::kScsiFrameBytes);
    if (!ata || !scsi)
        return false;
    DriveCommands& commands = engine.commands;
    const HANDLE drive = engine.driveHandle;

    // Set when the drive refused PREPARE: UNIT then has its line but is not sent.
    bool refused = false;
    switch (commands.GetTransport(drive)) {
    case TransportScsi:
        engine.log.Write("SecureErase sending erase prep command\r\n");
        if (!commands.SecureErasePrepareScsi(drive, scsi.data(), frames::kScsiFrameBytes))
            return false;
        refused = DriveRefused(scsi.data(), TransportScsi);
        break;
    case TransportAta: {
        engine.log.Write("SecureErase sending erase prep command\r\n");
        if (!commands.SecureErasePrepareAta(drive, ata.data(), frames::kAtaFrameBytes))
            return false;
        refused = DriveRefused(ata.data(), TransportAta);
        if (refused && !variant)
            engine.log.Write(errorLine("SecureErase ERROR prep request failed: Error",
                                       ReturnedAtaError(ata.data())));
        break;
    }
    default:
        return false;
    }

    // Both data areas get the erase sector; PREPARE's SCSI form has just
    // cleared its whole frame.
    const uint16_t controlWord = engine.eraseControlWord;
    putEraseSector(ata.data() + frames::kAtaHeaderBytes, controlWord);
    putEraseSector(scsi.data() + frames::kScsiHeaderBytes, controlWord);

    switch (commands.GetTransport(drive)) {
    case TransportScsi:
        engine.log.Write("SecureErase sending erase unit command\r\n");
        if (refused || !commands.SecureEraseUnitScsi(drive, scsi.data(), frames::kScsiFrameBytes,
                                                     unitTimeoutSeconds))
            return false;
        return !DriveRefused(scsi.data(), TransportScsi);
    case TransportAta: {
        engine.log.Write("SecureErase sending erase unit command\r\n");
        if (refused || !commands.SecureEraseUnitAta(drive, ata.data(), frames::kAtaFrameBytes,
                                                    unitTimeoutSeconds))
            return false;
        const bool unitRefused = DriveRefused(ata.data(), TransportAta);
        if (unitRefused && !variant)
            engine.log.Write(errorLine("SecureErase ERROR erase unit request failed: Error",
                                       ReturnedAtaError(ata.data())));
        return !unitRefused;
    }
    default:
        return false;
    }
}

} // namespace

void QCDevice::SecureErase(bool variant) {
    // Nothing is sent to a drive other than the one asked for, nor to the
    // boot drive, whatever a scan published since the request.
    DriveRecord record;
    if (!CheckRequestedDrive("SecureErase", &record)) {
        SendStatus(StatusEraseFailed);
        busy = false;
        return;
    }
    if (RefusedAsBootDrive(record, "SecureErase")) {
        RefuseBootDriveErase();
        busy = false;
        return;
    }
    log.Write("SecureErase Enter\r\n");
    SendStatus(StatusErasing);

    bool erased = false;
    bool opened = false;
    if (OpenDrive(record.path) != 0) {
        log.Write("SecureErase Open Failed\r\n");
    } else {
        opened = true;
        const bool ready =
            !SmartEnable() && (variant ? vendorCommandPasses(*this) : eraseChecksPass(*this));
        // The drive's own estimate (IDENTIFY word 89 or 90) decides how long
        // UNIT may take: a time-out cutting it short leaves the password set.
        const bool enhanced = (eraseControlWord & kControlEnhanced) != 0;
        erased = ready &&
                 prepareAndErase(*this, variant, EraseTimeoutSeconds(record.identify, enhanced));
    }

    if (opened)
        CloseDrive();
    log.Write("SecureErase Exit\r\n\r\n");
    SendStatus(erased ? StatusEraseComplete : StatusEraseFailed);
    busy = false;
}
