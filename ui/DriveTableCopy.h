// Copies the engine's drive records as a refresh of the dialog's table does:
// ask for the count, copy that many, and start again when the engine holds
// more by the time of the copy (a scan may publish between the two calls).
#pragma once

#include "engine/DriveRecord.h"

#include <functional>
#include <vector>

namespace drivetablecopy {

// The engine's GetDrives: -1 none, 1 count too small (count set), 0 copied.
using GetDrives = std::function<int(DriveRecord* out, int* count)>;

// onCount runs once per attempt with the count the attempt copies; the
// result holds exactly the records copied (none when the engine has none).
std::vector<DriveRecord> Copy(const GetDrives& getDrives, const std::function<void(int)>& onCount);

} // namespace drivetablecopy
