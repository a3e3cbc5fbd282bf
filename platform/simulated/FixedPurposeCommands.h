// The handlers of the fixed-purpose commands the program sends, one file per
// family, registered in the ATA and SCSI command tables.
#pragma once

#include "platform/simulated/AtaCommand.h"
#include "platform/simulated/DriveCore.h"
#include "platform/simulated/ScsiCommand.h"

namespace simulated {

// FEh, features 04h (VendorRevisionCommand.cpp): the Zentria-platform
// revision in the first 8 bytes of one sector, from the description's
// "zentria_revision" fact (at most 8 characters; a shorter text is followed
// by zero bytes). A drive without that fact aborts. The count register is
// not looked at: the ATA form sends 0 with a one-sector transfer.
void vendorRevisionRead(DriveState& drive, AtaExchange& x);

// DOWNLOAD MICROCODE, 92h (MicrocodeDownload.cpp), subcommand 03h and the
// vendor subcommands F0h-F3h.
void downloadMicrocode(DriveState& drive, AtaExchange& x);

// DEVICE RESET, 08h (DeviceResetCommand.cpp).
void deviceReset(DriveState& drive, AtaExchange& x);

// SECURITY ERASE PREPARE (F3h) and UNIT (F4h) (SecurityEraseCommands.cpp).
void securityErasePrepare(DriveState& drive, AtaExchange& x);
void securityEraseUnit(DriveState& drive, AtaExchange& x);

// WRITE BUFFER, 3Bh (WriteBufferCommand.cpp).
bool writeBuffer(DriveCore& core, ScsiExchange& x, DWORD& error);

} // namespace simulated
