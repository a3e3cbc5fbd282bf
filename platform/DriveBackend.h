// The one seam behind CreateFile and DeviceIoControl: a DriveBackend opens
// device paths and answers control requests on the devices it opened.
//
// The process has one active back end. The program chooses it at start-up
// (selectBackendFromEnvironment); a test installs its own.
#pragma once

#include "platform/win32.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// One DeviceIoControl call as the device sees it. The input and output
// buffers are the caller's own; a device writes at most outSize bytes to out
// and reports how many in bytesReturned.
struct IoRequest {
    DWORD code = 0;
    const BYTE* in = nullptr;
    DWORD inSize = 0;
    BYTE* out = nullptr;
    DWORD outSize = 0;
    DWORD bytesReturned = 0;
};

// An open device: a physical drive, a volume or a disk interface.
class Device {
public:
    virtual ~Device() = default;
    // Answers one control request. On failure returns false with a Windows
    // error code in error.
    virtual bool control(IoRequest& request, DWORD& error) = 0;
    // Cancels outstanding I/O; requests here are synchronous, so usually nothing.
    virtual void cancelIo() {}
};

// A present disk interface, as SetupAPI lists them for GUID_DEVINTERFACE_DISK.
struct DiskInterface {
    std::u16string devicePath;   // opened with CreateFileW
    std::u16string friendlyName; // SPDRP_FRIENDLYNAME; empty = property missing
    bool hasFriendlyName = true;
};

class DriveBackend {
public:
    virtual ~DriveBackend() = default;
    // Opens a device path ("\\.\PHYSICALDRIVE0", "\\.\C:", an interface path).
    // Returns null with a Windows error code in error when there is no such device.
    virtual std::shared_ptr<Device> open(const std::string& path, DWORD access, DWORD& error) = 0;
    // The disk interfaces present now, in enumeration order.
    virtual std::vector<DiskInterface> diskInterfaces() { return {}; }
    // Whether an internet connection is available.
    virtual bool internetConnected() { return false; }
    // The value of an environment variable the drive code asks for (SystemDrive);
    // false when the back end does not supply it (the process environment is used).
    virtual bool environment(const std::string& name, std::string& value) { return false; }
};

// The active back end. Never null: without one installed, a back end with no
// drives answers.
DriveBackend& backend();
// Installs a back end (the caller keeps ownership; null restores the empty one).
void installBackend(DriveBackend* backend);
// Installs a back end owned by the platform layer.
void installOwnedBackend(std::unique_ptr<DriveBackend> backend);

// A back end without drives, interfaces or network.
class EmptyBackend : public DriveBackend {
public:
    std::shared_ptr<Device> open(const std::string& path, DWORD access, DWORD& error) override;
};

// Chooses the back end from RUVADUR_DRIVES: unset, the machine's own drives;
// "simulated", the built-in demo set; otherwise a folder of drive descriptions.
// Returns false with a message when the choice cannot be served.
bool selectBackendFromEnvironment(std::string& message);

// Number of handles of any kind currently open (for leak checks in tests).
int openHandleCount();

} // namespace platform
