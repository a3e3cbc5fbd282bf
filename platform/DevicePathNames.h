// The Windows device paths both drive back ends answer to, compared as
// Windows compares them: without regard to case.
#pragma once

#include <string>

namespace devicepaths {

// "\\.\": the prefix of every device name in the Win32 namespace.
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr char kPhysicalDrivePrefix[] = "\\\\.\\PHYSICALDRIVE";
constexpr int kMaxDriveNumber = 999;
// GUID_DEVINTERFACE_DISK, as interface paths spell it.
constexpr char kDiskInterfaceClass[] = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

bool pathsEqual(const std::string& a, const std::string& b);
bool startsWithNoCase(const std::string& text, const std::string& prefix);
// The form in which paths are looked up: two paths are equal exactly when
// their keys are.
std::string pathKey(const std::string& path);

// "\\.\PHYSICALDRIVEn": n, decimal without leading zeros; -1 for any other
// path.
int physicalDriveNumber(const std::string& path);
// "\\.\" followed by the value of SystemDrive ("C:").
bool isVolumePath(const std::string& path, const std::string& systemDrive);

// A path of single-byte characters as the UTF-16 the wide calls return.
std::u16string toUtf16(const std::string& latin1);

} // namespace devicepaths
