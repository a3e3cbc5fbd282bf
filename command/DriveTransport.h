// How commands reach a drive.
#pragma once

enum DriveTransport {
    TransportUnknown = 0, // no usable pass-through: nothing is sent
    TransportScsi = 1,    // SCSI pass-through carrying SAT ATA PASS-THROUGH(16) blocks
    TransportAta = 2,     // ATA pass-through with task files
};
