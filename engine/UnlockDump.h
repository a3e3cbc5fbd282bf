// The unlock's dump files ("reqdata", "respdata"): one sector each, in the
// working directory, rewritten from the start at every unlock while logging
// is on. Worker thread only.
#pragma once

#include <cstdint>

namespace unlockdump {

constexpr char kRequestFile[] = "reqdata";
constexpr char kResponseFile[] = "respdata";

// Creates or truncates `name` and writes the 512 bytes. A symbolic link
// planted under the name is not followed (nothing is written then), nor is
// anything but a regular file written. Failures are ignored: the dump is a
// diagnostic aid, not part of the unlock.
void writeSector(const char* name, const uint8_t* sector512);

} // namespace unlockdump
