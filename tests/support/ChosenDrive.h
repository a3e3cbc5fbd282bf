// The drives of the tests that keep a request to the drive the user chose:
// a drive of the maker that the erase, the format and the updates all go to,
// what counts as a command sent to it, and the device-log line of a request
// or step refused because another drive stands at its index.
#pragma once

#include "engine/DriveRecord.h"
#include "platform/simulated/SimulatedBackend.h"

#include <QString>

#include <string>

namespace testdrives {

// Serial "KYTSER<number>", security supported (the erase goes ahead) and the
// Sorvik vendor actions (the unlock, the format data).
inline simulated::DriveDescription ChangeableDrive(int number, const std::string& model) {
    simulated::DriveDescription d;
    d.driveNumber = number;
    d.identify = simulated::IdentifyBuilder()
                     .model(model)
                     .serial("KYTSER" + std::to_string(number))
                     .firmware("SV1.10")
                     .sectors(234441648)
                     .word(128, 0x0001)
                     .build();
    d.capacityBytes = 120034123776ull;
    d.extra["vendor"] = "sorvik";
    d.extra["config_id"] = "1SV12A03";
    return d;
}

// The pass-through requests a drive received: every drive command. Opening
// another drive asks each drive its number, which is none.
inline int CommandsTo(const simulated::SimulatedDrive& drive) {
    int n = 0;
    for (const simulated::RecordedRequest& r : drive.requests())
        n += r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_ATA_PASS_THROUGH_DIRECT ||
             r.code == IOCTL_SCSI_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH_DIRECT;
    return n;
}

inline QString DriveChangedLine(const QString& name, const DriveRecord& selected,
                                const DriveRecord& now) {
    return QString("%1 Failed: drive changed (selected %2 %3, now %4 %5)\r\n")
        .arg(name, selected.path, selected.serial, now.path, now.serial);
}

} // namespace testdrives
