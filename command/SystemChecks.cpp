// Questions the engine asks the operating system rather than the drive: the
// boot drive, the disk size, the unformatted test and the connection.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"

#include <string>

namespace {

constexpr DWORD kSystemDriveChars = 50;
constexpr char kVolumePrefix[] = "\\\\.\\";

// SystemDrive, or empty when it is missing or does not fit the buffer.
std::string systemDrive() {
    // On success the call returns the length without the NUL; when the buffer is too small it
    // returns the size needed, NUL included. A value of 49 characters therefore still fits, and a
    // result of 50 or more means nothing usable was stored.
    char value[kSystemDriveChars] = {};
    const DWORD length = GetEnvironmentVariableA("SystemDrive", value, kSystemDriveChars);
    if (length == 0 || length >= kSystemDriveChars)
        return {};
    return std::string(value, length);
}

} // namespace

// Compares the disk number behind the system volume with driveNumber. False means either a
// different disk or a failed lookup, and *systemDiskNumber is written only when the number was
// obtained, so a caller should preset it to tell the two apart.
bool DriveCommands::DeterminePrimaryDrive(int driveNumber, int* systemDiskNumber) {
    // With SystemDrive set to C: this gives \\.\C: without a trailing backslash, which opens the
    // volume itself and not its root directory.
    const std::string volumePath = kVolumePrefix + systemDrive();
    HANDLE volume =
        CreateFileA(volumePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (volume == INVALID_HANDLE_VALUE)
        return false;

    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    bool isSystemDisk = false;
    if (DeviceIoControl(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                        &returned, nullptr)) {
        const int diskNumber = static_cast<int>(number.DeviceNumber);
        if (systemDiskNumber != nullptr)
            *systemDiskNumber = diskNumber;
        isSystemDisk = diskNumber == driveNumber;
    } else {
        errorlines::writeText(log, "Primary Drive Determination ERROR Returning 0\r\n");
    }
    CloseHandle(volume);
    return isSystemDisk;
}

// The result is an error flag: false means the size was obtained, true that both requests failed,
// in which case *sizeBytes is left untouched.
bool DriveCommands::GetCapacity(HANDLE drive, uint64_t* sizeBytes) {
    DWORD returned = 0;
    DISK_GEOMETRY_EX geometryEx{};
    if (DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometryEx,
                        sizeof geometryEx, &returned, nullptr)) {
        if (sizeBytes != nullptr)
            *sizeBytes = static_cast<uint64_t>(geometryEx.DiskSize.QuadPart);
        return false;
    }
    // Fallback when the extended request fails: the size is the product of the geometry fields.
    // For example, 255 tracks, 63 sectors, 1000 cylinders and 512 bytes give 8,225,280,000 bytes.
    DISK_GEOMETRY geometry{};
    if (DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                        sizeof geometry, &returned, nullptr)) {
        // Unsigned 64-bit throughout: each product wraps modulo 2^64.
        uint64_t size = static_cast<uint64_t>(geometry.TracksPerCylinder) *
                        static_cast<uint64_t>(geometry.SectorsPerTrack);
        size *= static_cast<uint64_t>(geometry.Cylinders.QuadPart);
        size *= static_cast<uint64_t>(geometry.BytesPerSector);
        if (sizeBytes != nullptr)
            *sizeBytes = size;
        return false;
    }
    // The error code logged belongs to the second request, since that call replaced the first
    // one's code.
    errorlines::writeNumberLine(log, "GetCapacity fail ", GetLastError(), errorlines::kDecimal);
    return true;
}

bool DriveCommands::IsUnformatted(HANDLE drive, bool* unformatted) {
    // Never reports a drive as unformatted.
    return false;
}

bool DriveCommands::IsInternetConnected() {
    // The call needs somewhere to store the kind of connection; only its yes-or-no result is used.
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}
