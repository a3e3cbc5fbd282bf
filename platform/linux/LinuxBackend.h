// The machine's own drives: a DriveBackend that serves CreateFile and
// DeviceIoControl from the SATA and SCSI disks the kernel lists, through
// SG_IO with SAT ATA PASS-THROUGH(16) for the ATA frames.
//
// Physical drive n is the n-th whole sd* disk of /sys/block in the kernel's
// naming order (sda..sdz, sdaa, ...); the numbers given out stay with their
// disks for the life of the back end, and a disk that appears later gets the
// next free number. The system volume ("\\.\C:", SystemDrive "C:") is the
// disk beneath the root file system, followed through partitions,
// device-mapper (LVM, dm-crypt) and md.
//
// Nothing is opened under /dev until CreateFile asks for a physical drive.
// The folder that holds sys/, dev/ and proc/ and the system calls are
// constructor parameters, so tests run the back end on a fake tree with a
// fake SG_IO.
#pragma once

#include "platform/DriveBackend.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace linuxdrives {

// The system calls the back end makes on device files.
struct SystemCalls {
    // open(2): a descriptor, or the negated errno.
    std::function<int(const std::string& path, int flags)> open;
    std::function<void(int fd)> close;
    // ioctl(2) (SG_IO, BLKGETSIZE64): 0, or the errno.
    std::function<int(int fd, unsigned long request, void* argument)> ioctl;

    // The real calls.
    static SystemCalls real();
};

class LinuxBackend : public platform::DriveBackend {
public:
    // rootFolder holds sys/, dev/ and proc/ ("/" on a running system).
    explicit LinuxBackend(std::string rootFolder = "/", SystemCalls calls = SystemCalls::real());
    ~LinuxBackend() override;

    // DriveBackend
    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override;
    std::vector<platform::DiskInterface> diskInterfaces() override;
    bool internetConnected() override;
    bool environment(const std::string& name, std::string& value) override;

    // Which physical drive is which disk, one line each, and where the root
    // file system lies (for the device log at the scan).
    std::vector<std::string> driveMap();
    // Why drives cannot be opened (missing rights, or a node whose last open
    // was refused), or empty when they can.
    std::string accessMessage();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace linuxdrives

namespace platform {

// The drive map of the active back end when it is the machine's own drives;
// empty otherwise.
std::vector<std::string> linuxDriveMap();
// Why the machine's drives cannot be opened, when that is so; empty otherwise
// (also when another back end is active).
std::string linuxAccessMessage();

} // namespace platform
