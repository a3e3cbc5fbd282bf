#include "engine/SctExchange.h"

#include "engine/QCDevice.h"

#include <cstring>

namespace sct {

namespace {

// In the ATA form the 8 bytes after the task file are the start of the
// data-out sector.
constexpr int kTaskFilePayload = 8;

void putKeyWords(uint8_t* at, uint16_t action, uint16_t function) {
    at[0] = action & 0xFF;
    at[1] = action >> 8;
    at[2] = function & 0xFF;
    at[3] = function >> 8;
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
        std::memset(c.taskFile, 0, sizeof c.taskFile);
        std::memcpy(c.taskFile, kKeySectorWriteTaskFile, sizeof kKeySectorWriteTaskFile);
        putKeyWords(c.taskFile + kTaskFilePayload, action, function);
        c.lastResult =
            engine.commands.DriveCommandAta(engine.driveHandle, c.taskFile, c.timeoutSeconds,
                                            c.sectorCount, c.dataIn, kDirectionWrite);
        return c.lastResult != 0;
    case TransportScsi:
        std::memcpy(c.taskFile, kKeySectorWriteCdb, sizeof kKeySectorWriteCdb);
        std::memset(c.dataOut, 0, sizeof c.dataOut);
        putKeyWords(c.dataOut, action, function);
        c.lastResult = engine.commands.DriveCommandScsi(engine.driveHandle, c.taskFile, c.dataOut,
                                                        c.timeoutSeconds, c.sectorCount, c.dataIn,
                                                        kDirectionWrite);
        return c.lastResult != 0;
    default:
        return true;
    }
}

bool readAnswer(QCDevice& engine, DriveTransport transport) {
    CommandBlock& c = engine.command;
    switch (transport) {
    case TransportAta:
        std::memset(c.taskFile, 0, sizeof c.taskFile);
        std::memcpy(c.taskFile, kAnswerReadTaskFile, sizeof kAnswerReadTaskFile);
        c.lastResult =
            engine.commands.DriveCommandAta(engine.driveHandle, c.taskFile, c.timeoutSeconds,
                                            c.sectorCount, c.dataIn, kDirectionRead);
        return c.lastResult != 0;
    case TransportScsi:
        std::memcpy(c.taskFile, kAnswerReadCdb, sizeof kAnswerReadCdb);
        std::memset(c.dataOut, 0, sizeof c.dataOut);
        c.lastResult = engine.commands.DriveCommandScsi(engine.driveHandle, c.taskFile, c.dataOut,
                                                        c.timeoutSeconds, c.sectorCount, c.dataIn,
                                                        kDirectionRead);
        return c.lastResult != 0;
    default:
        return true;
    }
}

} // namespace sct
