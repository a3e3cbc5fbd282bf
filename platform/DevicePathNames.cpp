/*
 * Matches and parses device paths byte by byte; equality, prefix tests and lookup keys fold case
 * through one helper, so they agree with each other.
 */
#include "platform/DevicePathNames.h"

#include <cctype>

namespace devicepaths {

namespace {

// std::tolower is defined only for unsigned char values and EOF, so a negative char is cast first.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

bool pathsEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && pathsEqual(text.substr(0, prefix.size()), prefix);
}

std::string pathKey(const std::string& path) {
    std::string key = path;
    for (char& c : key)
        c = lower(c);
    return key;
}

int physicalDriveNumber(const std::string& path) {
    const std::string prefix = kPhysicalDrivePrefix;
    if (!startsWithNoCase(path, prefix))
        return -1;
    const std::string digits = path.substr(prefix.size());
    // Windows names the object PhysicalDrive0, PhysicalDrive1, ...: decimal
    // without leading zeros.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    // At most three characters get here, so n cannot overflow: "12" gives 1, then 1 * 10 + 2 = 12.
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kMaxDriveNumber ? n : -1;
}

bool isVolumePath(const std::string& path, const std::string& systemDrive) {
    // Without the empty check, the bare device prefix would count as a volume path.
    return !systemDrive.empty() && pathsEqual(path, kDevicePrefix + systemDrive);
}

std::u16string toUtf16(const std::string& latin1) {
    std::u16string s;
    // The unsigned step keeps byte E9h as 00E9h; a signed char would widen to FFE9h.
    for (char c : latin1)
        s += static_cast<char16_t>(static_cast<unsigned char>(c));
    return s;
}

} // namespace devicepaths
