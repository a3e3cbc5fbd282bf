// Which reboot warning a secure erase shows: the long one names the way out
// that Windows 7 offers (taking the drive offline); every other system gets
// the short one.
#pragma once

#include <cstdint>

namespace erasewarning {

enum class Reboot { Windows7Long, Short };

// The product type of a workstation in the extended version record.
inline constexpr uint8_t kProductWorkstation = 1;

// Windows 7 is 6.1 on a workstation; Windows Server 2008 R2 (6.1 on a server),
// Vista (6.0) and Windows 8 (6.2) are not.
Reboot For(uint32_t major, uint32_t minor, uint8_t productType);

// The warning for the system the program runs on, from GetVersionExW.
Reboot OfThisSystem();

} // namespace erasewarning
