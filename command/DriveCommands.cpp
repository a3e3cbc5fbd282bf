#include "command/DriveCommands.h"

// No log until the engine's scan sets one; the commands then write no lines.
DriveCommands::DriveCommands() : log(nullptr) {}
