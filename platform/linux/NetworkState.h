// Whether the machine has a connection: an interface other than loopback is
// up and a default route leaves through one.
#pragma once

#include <string>

namespace linuxdrives {

// Reads <root>/sys/class/net/*/{operstate,flags} and <root>/proc/net/route
// (and ipv6_route).
bool networkConnected(const std::string& root);

} // namespace linuxdrives
