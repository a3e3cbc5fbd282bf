// The main dialog's module state, outside the dialog object: there is one
// main dialog per process. GUI thread only; no lock guards it.
#pragma once

#include "engine/DriveRecord.h"

#include <vector>

class QCDetails;
class QCDevice;
class QCDrives;
class QCSecurity;
class QCTools;

namespace toolbox {

// Index of the selected drive in uiDriveTable; -1 = none. Always -1 or a
// valid index of uiDriveTable.
extern int selectedDrive;
// The dialog's copies of the engine's records (every field but smartData).
extern std::vector<DriveRecord> uiDriveTable;
// The engine, created by init and never destroyed.
extern QCDevice* theDevice;
// The four pages, created once by init; children of the dialog from their
// first placement on.
extern QCDrives* drivesPage;
extern QCTools* toolsPage;
extern QCSecurity* securityPage;
extern QCDetails* detailsPage;

// The selected record of uiDriveTable, or null when no drive is selected.
const DriveRecord* SelectedRecord();
// The dialog's test for a Zentria-platform drive, on any record.
bool IsZentriaRecord(const DriveRecord& record);

} // namespace toolbox
