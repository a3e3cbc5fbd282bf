// The device paths of the simulated set, compared as Windows compares them:
// without regard to case.
#pragma once

#include <string>

namespace simulated {

// "\\.\PHYSICALDRIVEn": the drive number, or -1 for any other path.
int physicalDriveNumber(const std::string& path);
// "\\.\" followed by the value of SystemDrive ("C:").
bool isVolumePath(const std::string& path, const std::string& systemDrive);
bool pathsEqual(const std::string& a, const std::string& b);
// The form in which paths are looked up: two paths are equal exactly when
// their keys are.
std::string pathKey(const std::string& path);

std::string driveInterfacePath(int driveNumber);
std::string extraInterfacePath(int index);

std::u16string toUtf16(const std::string& ascii);

} // namespace simulated
