// The command area in which the engine builds its one-sector commands; the
// pieces go to DriveCommandAta / DriveCommandScsi as separate arguments.
#pragma once

#include <cstdint>

struct CommandBlock {
    // Result of the last command sent from here: 0 success, otherwise the error
    // code or 1 that the generic command returned. Kept for the record only.
    double lastResult = 0;
    int timeoutSeconds = 10;
    int sectorCount = 1;
    // ATA form: bytes 0-7 the task file (features, count, LBA low, LBA mid,
    // LBA high, device, command, reserved), bytes 8-15 the first 8 bytes of a
    // data-out sector. SCSI form: one SAT ATA PASS-THROUGH(16) block.
    uint8_t taskFile[16] = {};
    uint8_t dataOut[512] = {}; // payload sector of SCSI-form data-out commands
    uint8_t dataIn[512] = {};  // the sector read by the last data-in command
};
