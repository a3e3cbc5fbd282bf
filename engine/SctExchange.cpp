/*
 * Builds the two halves of an SCT exchange in the engine's shared command block: a key sector goes
 * out, then the answer is read back. Callers run prepareCommand before each half, because sending
 * takes the timeout and sector count from the block. The bool results mean failure when true, and
 * a successful read leaves its data in dataIn.
 */
#include "engine/SctExchange.h"

#include "engine/QCDevice.h"

#include <cstring>

namespace sct {

namespace {

// In the ATA form the 8 bytes after the task file are the start of the
// data-out sector.
constexpr int kTaskFilePayload = 8;

// Low byte first, whatever the host's byte order: action 0x0102 is stored as 02 01.
void putKeyWords(uint8_t* at, uint16_t action, uint16_t function) {
    at[0] = action & 0xFF;
    at[1] = action >> 8;
    at[2] = function & 0xFF;
    at[3] = function >> 8;
}

// The command in the block, sent through the drive's transport (ATA or
// SCSI); its result stays in the block.
bool send(QCDevice& engine, DriveTransport transport, uint8_t direction) {
    CommandBlock& c = engine.command;
    c.lastResult =
        transport == TransportAta
            ? engine.commands.DriveCommandAta(engine.driveHandle, c.taskFile, c.timeoutSeconds,
                                              c.sectorCount, c.dataIn, direction)
            : engine.commands.DriveCommandScsi(engine.driveHandle, c.taskFile, c.dataOut,
                                               c.timeoutSeconds, c.sectorCount, c.dataIn,
                                               direction);
    return c.lastResult != 0;
}

} // namespace

void prepareCommand(QCDevice& engine, int timeoutSeconds) {
    engine.command.lastResult = 0;
    engine.command.timeoutSeconds = timeoutSeconds;
    engine.command.sectorCount = 1;
}

bool writeKeySector(QCDevice& engine, DriveTransport transport, uint16_t action,
                    uint16_t function) {
    CommandBlock& c = engine.command;
    switch (transport) {
    case TransportAta:
        // Clears what an earlier command left, so the sector after the two key words goes out as
        // zeros.
        std::memset(c.taskFile, 0, sizeof c.taskFile);
        std::memcpy(c.taskFile, kKeySectorWriteTaskFile, sizeof kKeySectorWriteTaskFile);
        putKeyWords(c.taskFile + kTaskFilePayload, action, function);
        break;
    case TransportScsi:
        std::memcpy(c.taskFile, kKeySectorWriteCdb, sizeof kKeySectorWriteCdb);
        std::memset(c.dataOut, 0, sizeof c.dataOut);
        // Must follow the memset, which would wipe the words; here taskFile holds only the CDB.
        putKeyWords(c.dataOut, action, function);
        break;
    default:
        // Nothing is sent, so lastResult keeps its earlier value and only the return value tells
        // of the failure.
        return true;
    }
    return send(engine, transport, kDirectionWrite);
}

// On failure dataIn may still hold older data, so copy from it only after false.
bool readAnswer(QCDevice& engine, DriveTransport transport) {
    CommandBlock& c = engine.command;
    switch (transport) {
    case TransportAta:
        std::memset(c.taskFile, 0, sizeof c.taskFile);
        std::memcpy(c.taskFile, kAnswerReadTaskFile, sizeof kAnswerReadTaskFile);
        break;
    case TransportScsi:
        std::memcpy(c.taskFile, kAnswerReadCdb, sizeof kAnswerReadCdb);
        std::memset(c.dataOut, 0, sizeof c.dataOut);
        break;
    default:
        return true;
    }
    return send(engine, transport, kDirectionRead);
}

} // namespace sct
