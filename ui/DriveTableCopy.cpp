#include "ui/DriveTableCopy.h"

namespace drivetablecopy {

std::vector<DriveRecord> Copy(const GetDrives& getDrives, const std::function<void(int)>& onCount) {
    for (;;) {
        int count = 0;
        getDrives(nullptr, &count); // -1 leaves count at 0
        onCount(count);
        std::vector<DriveRecord> table(static_cast<size_t>(count));
        int copied = count;
        const int answer = getDrives(table.data(), &copied);
        if (answer == 1)
            continue; // more records by now: start again with the new count
        if (answer == -1)
            return {}; // none by now
        table.resize(static_cast<size_t>(copied < count ? copied : count));
        return table;
    }
}

} // namespace drivetablecopy
