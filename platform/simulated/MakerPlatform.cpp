/*
 * Looks the platform up by the description's "platform" fact and falls back to "vendor" only when
 * that fact is absent.
 */
#include "platform/simulated/MakerPlatform.h"

namespace simulated {

namespace {

constexpr char kPlatformKey[] = "platform";
// The SCT facts name a Sorvik-platform drive by its vendor actions.
constexpr char kVendorKey[] = "vendor";
constexpr char kVendorSorvik[] = "sorvik";

struct PlatformName {
    const char* name;
    MakerPlatform platform;
};
constexpr PlatformName kPlatforms[] = {
    {"sorvik", MakerPlatform::Sorvik},
    {"hx", MakerPlatform::Zentria},
    {"zentria", MakerPlatform::Zentria},
};

} // namespace

MakerPlatform makerPlatform(const DriveDescription& d) {
    // A "platform" fact wins over "vendor": "zentria" together with vendor "sorvik" gives Zentria.
    auto it = d.extra.find(kPlatformKey);
    if (it == d.extra.end()) {
        auto vendor = d.extra.find(kVendorKey);
        return vendor != d.extra.end() && vendor->second == kVendorSorvik ? MakerPlatform::Sorvik
                                                                          : MakerPlatform::None;
    }
    for (const PlatformName& p : kPlatforms)
        if (it->second == p.name)
            return p.platform;
    // An unlisted name gives None without a look at "vendor"; the comparison is exact, so "HX" is
    // not "hx".
    return MakerPlatform::None;
}

} // namespace simulated
