// The SCT frame of the maker's vendor actions: a key sector written with
// SMART WRITE LOG to log E0h names the action, the drive reports through the
// SCT status (log E0h read back) when it is ready, and the action's answer is
// read with SMART READ LOG from log E1h.
#pragma once

#include "command/DriveTransport.h"

#include <cstdint>

class QCDevice;

enum SctAction : uint16_t {
    SctGetDiagInfo = 0xC000,
    SctDiagUnlock = 0xC001,
    SctGetFlashId = 0xC002,
    SctFormat = 0xC003,
};

namespace sct {

// Task files: features, count, LBA low (the log), LBA mid, LBA high (the
// SMART signature), device, command, reserved.
constexpr uint8_t kKeySectorWriteTaskFile[8] = {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00};
constexpr uint8_t kAnswerReadTaskFile[8] = {0xD5, 0x01, 0xE1, 0x4F, 0xC2, 0x00, 0xB0, 0x00};
constexpr uint8_t kStatusReadTaskFile[8] = {0xD5, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00};

// The same registers in SAT ATA PASS-THROUGH(16) blocks: PIO data-out to the
// drive, PIO data-in from it, counted in blocks.
constexpr uint8_t kKeySectorWriteCdb[16] = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00,
                                            0xE0, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};
constexpr uint8_t kAnswerReadCdb[16] = {0x85, 0x08, 0x0E, 0x00, 0xD5, 0x00, 0x01, 0x00,
                                        0xE1, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};

// The generic commands' direction argument.
constexpr uint8_t kDirectionRead = 0;
constexpr uint8_t kDirectionWrite = 1;

// The SCT status sector: only these bytes are used.
constexpr int kStatusFormatVersionByte = 0;
constexpr uint8_t kStatusFormatVersion = 3;
constexpr int kStatusDeviceStateByte = 10;
constexpr uint8_t kDeviceStateReady = 0;
constexpr int kStatusActionLowByte = 16;
constexpr int kStatusActionHighByte = 17;

// Every caller polls the status with these.
constexpr double kStatusTimeoutSeconds = 5;
constexpr int kStatusPolls = 60;
// Pause between two polls of a busy drive.
constexpr unsigned long kPollPauseMs = 500;

// Sets the command area's lastResult 0, timeoutSeconds and sectorCount 1, as
// every SCT exchange does before its command.
void prepareCommand(QCDevice& engine, int timeoutSeconds);

// Writes the key sector of `action` with `function` (words 0-1 only; the rest
// of the sector the drive receives is zero) in the transport's form, with the
// time-out the command area holds. True = failed: a nonzero result, or
// TransportUnknown (nothing sent).
bool writeKeySector(QCDevice& engine, DriveTransport transport, uint16_t action, uint16_t function);

// Reads log E1h into the command area's dataIn in the transport's form.
// True = failed, as above.
bool readAnswer(QCDevice& engine, DriveTransport transport);

} // namespace sct
