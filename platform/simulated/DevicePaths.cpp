#include "platform/simulated/DevicePaths.h"

#include <cctype>
#include <cstdio>

namespace simulated {

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr char kPhysicalDrive[] = "\\\\.\\PHYSICALDRIVE";
constexpr int kMaxDriveNumber = 999;
// GUID_DEVINTERFACE_DISK, as interface paths spell it.
constexpr char kDiskInterfaceClass[] = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && pathsEqual(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool pathsEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string pathKey(const std::string& path) {
    std::string key = path;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

int physicalDriveNumber(const std::string& path) {
    const std::string prefix = kPhysicalDrive;
    if (!startsWithNoCase(path, prefix))
        return -1;
    const std::string digits = path.substr(prefix.size());
    // Windows names the object PhysicalDrive0, PhysicalDrive1, ...: decimal
    // without leading zeros.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kMaxDriveNumber ? n : -1;
}

bool isVolumePath(const std::string& path, const std::string& systemDrive) {
    return !systemDrive.empty() && pathsEqual(path, kDevicePrefix + systemDrive);
}

std::string driveInterfacePath(int driveNumber) {
    char path[160];
    std::snprintf(path, sizeof(path), "\\\\?\\scsi#disk&ven_kyt&prod_sim#4&1a2b3c&0&%06d#%s",
                  driveNumber, kDiskInterfaceClass);
    return path;
}

std::string extraInterfacePath(int index) {
    char path[160];
    std::snprintf(path, sizeof(path), "\\\\?\\scsi#disk&ven_sim&prod_extra#5&2b3c4d&0&%06d#%s",
                  index, kDiskInterfaceClass);
    return path;
}

std::u16string toUtf16(const std::string& ascii) {
    std::u16string s;
    for (char c : ascii)
        s += static_cast<char16_t>(static_cast<unsigned char>(c));
    return s;
}

} // namespace simulated
