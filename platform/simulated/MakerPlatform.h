// Which of the maker's controller platforms a simulated drive emulates, from
// the description's "platform" fact: "sorvik", "hx" or "zentria" (the
// Zentria platform, whose drives the program lists as PlatformHx). Without
// that fact, a drive whose SCT facts give it the vendor actions ("vendor":
// "sorvik") is of the Sorvik platform. Anything else is a drive of another
// maker: it knows none of the maker's vendor commands and answers them as a
// plain drive does.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

namespace simulated {

enum class MakerPlatform { None, Sorvik, Zentria };

MakerPlatform makerPlatform(const DriveDescription& d);

} // namespace simulated
