/*
 * Judges from files under a given root whether traffic can leave the machine, without sending
 * anything. The names of the interfaces that are up are gathered first; then the IPv4 and, failing
 * that, the IPv6 route table is searched for a default route through one of them. A file that
 * cannot be read adds no interface or route, so it counts towards "not connected" and raises no
 * error.
 */
#include "platform/linux/NetworkState.h"

#include "platform/linux/SysfsDisks.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace linuxdrives {

namespace fs = std::filesystem;

namespace {

// Interface flags (sysfs "flags", hexadecimal).
constexpr unsigned long kIffUp = 0x1;
constexpr unsigned long kIffLoopback = 0x8;
// Route flags.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

constexpr char kAllZeroIpv4[] = "00000000";
constexpr char kAllZeroIpv6[] = "00000000000000000000000000000000";

// Takes digits with or without a 0x prefix and ignores what follows them: "0x1003" and "1003" give
// the same value.
bool parseHex(const std::string& text, unsigned long& value) {
    if (text.empty())
        return false;
    std::istringstream in(text);
    in >> std::hex >> value;
    return !in.fail();
}

// Interfaces that carry traffic: "up", or "unknown" (tunnels, PPP) with
// the interface switched on; never a loopback.
std::set<std::string> upInterfaces(const fs::path& root) {
    std::set<std::string> up;
    std::error_code ec;
    for (fs::directory_iterator it(root / "sys" / "class" / "net", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        unsigned long flags = 0;
        const bool flagsKnown =
            parseHex(readAttribute((it->path() / "flags").string()).value_or(""), flags);
        // The name catches lo even when its flags cannot be read; the flag catches a loopback
        // under another name.
        if (name == "lo" || (flagsKnown && (flags & kIffLoopback)))
            continue;
        const std::string state =
            trimmed(readAttribute((it->path() / "operstate").string()).value_or(""));
        if (state == "up" || (state == "unknown" && flagsKnown && (flags & kIffUp)))
            up.insert(name);
    }
    return up;
}

std::vector<std::vector<std::string>> tableRows(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        rows.push_back(std::move(row));
    }
    return rows;
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
bool ipv4DefaultRoute(const fs::path& root, const std::set<std::string>& up) {
    for (const auto& row : tableRows(root / "proc" / "net" / "route")) {
        unsigned long flags = 0;
        // The heading line gets past this test, since "Flags" reads as hexadecimal F. It falls at
        // the next one, where "Destination" is not eight zeros.
        if (row.size() < 8 || !parseHex(row[3], flags))
            continue;
        if (row[1] == kAllZeroIpv4 && row[7] == kAllZeroIpv4 && (flags & kRouteUp) &&
            !(flags & kRouteReject) && up.count(row[0]))
            return true;
    }
    return false;
}

// /proc/net/ipv6_route: dest plen src splen nexthop metric refcnt use flags iface.
bool ipv6DefaultRoute(const fs::path& root, const std::set<std::string>& up) {
    for (const auto& row : tableRows(root / "proc" / "net" / "ipv6_route")) {
        unsigned long flags = 0;
        if (row.size() < 10 || !parseHex(row[8], flags))
            continue;
        // The prefix length is compared as text: "00" is the default route, while "01" covers only
        // half the addresses.
        if (row[0] == kAllZeroIpv6 && row[1] == "00" && (flags & kRouteUp) &&
            !(flags & kRouteReject) && up.count(row[9]))
            return true;
    }
    return false;
}

} // namespace

bool networkConnected(const std::string& rootFolder) {
    const fs::path root(rootFolder);
    const std::set<std::string> up = upInterfaces(root);
    // No route could match an empty set, so the tables are not read.
    if (up.empty())
        return false;
    return ipv4DefaultRoute(root, up) || ipv6DefaultRoute(root, up);
}

} // namespace linuxdrives
