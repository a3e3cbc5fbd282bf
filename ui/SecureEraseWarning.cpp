#include "ui/SecureEraseWarning.h"

#include "platform/win32.h"

namespace erasewarning {

namespace {

constexpr uint32_t kWindows7Major = 6;
constexpr uint32_t kWindows7Minor = 1;
// The platform's version record has no product type: it cannot tell a
// workstation, so 6.1 alone never counts as Windows 7.
constexpr uint8_t kProductUnknown = 0;

} // namespace

Reboot For(uint32_t major, uint32_t minor, uint8_t productType) {
    const bool windows7 =
        major == kWindows7Major && minor == kWindows7Minor && productType == kProductWorkstation;
    return windows7 ? Reboot::Windows7Long : Reboot::Short;
}

Reboot OfThisSystem() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version); // a failed call leaves zeros: the short warning
    return For(version.dwMajorVersion, version.dwMinorVersion, kProductUnknown);
}

} // namespace erasewarning
