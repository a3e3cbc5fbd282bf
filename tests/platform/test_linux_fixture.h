// Shared pieces of the tests of the machine's-own-drives back end: a fake
// tree of sys/, dev/ and proc/ in a temporary folder, fake system calls that
// record every open and every SG_IO exactly as the kernel would receive it,
// and a fixture that installs the back end over both.
//
// Nothing here touches a real disk: the back end's root is the temporary
// folder and its system calls are the fake ones.
#pragma once

#include "platform/DriveBackend.h"
#include "platform/SatWire.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <scsi/sg.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxtest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// SCSI and ATA values the answers are made of: the SCSI status of the
// transfer, and the sense and registers the back ends meet on the wire.
constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kBusy = 0x08;
constexpr uint8_t kRecoveredError = satwire::kSenseRecoveredError;
constexpr uint8_t kIllegalRequest = satwire::kSenseIllegalRequest;
constexpr uint8_t kAbortedCommand = satwire::kSenseAbortedCommand;
constexpr uint8_t kUnitAttention = satwire::kSenseUnitAttention;
constexpr uint8_t kAtaInfoAvailable = satwire::kAscqAtaInformationAvailable;
constexpr unsigned short kDriverSense = 0x08;

using Registers = satwire::AtaOutputRegisters;
using satwire::ataReturnSense;
using satwire::descriptorSense;

// Descriptor-format sense with the ATA Status Return descriptor behind
// another descriptor (an information descriptor, type 00h).
inline Bytes ataReturnSenseAfterInformation(uint8_t key, uint8_t asc, uint8_t ascq,
                                            const Registers& r) {
    Bytes s = ataReturnSense(key, asc, ascq, r);
    const Bytes info = {0x00, 0x0A, 0x80, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    s.insert(s.begin() + satwire::kSenseHeaderBytes, info.begin(), info.end());
    s[satwire::kAdditionalLengthByte] = static_cast<uint8_t>(s.size() - satwire::kSenseHeaderBytes);
    return s;
}

// Fixed-format sense (70h), 18 bytes, with the ATA registers in INFORMATION
// and COMMAND-SPECIFIC INFORMATION.
inline Bytes fixedSense(uint8_t key, uint8_t asc, uint8_t ascq, const Registers& r) {
    Bytes s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    s[3] = r.error;
    s[4] = r.status;
    s[5] = r.device;
    s[6] = r.count;
    s[7] = 10;
    s[8] = r.extend ? 0x80 : 0x00;
    s[9] = r.lbaLow;
    s[10] = r.lbaMid;
    s[11] = r.lbaHigh;
    s[12] = asc;
    s[13] = ascq;
    return s;
}

// ---------------------------------------------------------------------------
// The fake system calls.

// One SG_IO as the kernel received it.
struct SgCall {
    int fd = -1;
    int interfaceId = 0;
    int direction = 0;
    Bytes cdb;
    unsigned dataBytes = 0;
    Bytes dataOut; // what a data-out command sent
    unsigned timeoutMs = 0;
    unsigned senseRoom = 0;
};

// What the kernel answers to one SG_IO.
struct SgAnswer {
    int errnoValue = 0;
    uint8_t status = kGood;
    unsigned short host = 0;
    unsigned short driver = 0;
    Bytes sense;
    Bytes dataIn;
    int resid = 0;
    unsigned durationMs = 0; // how long the command took, as the kernel measured it
};

// A CHECK CONDITION with its sense, as the kernel gives it after durationMs.
inline SgAnswer checkCondition(Bytes sense, unsigned durationMs = 0) {
    SgAnswer a;
    a.status = kCheckCondition;
    a.driver = kDriverSense;
    a.sense = std::move(sense);
    a.durationMs = durationMs;
    return a;
}

struct OpenCall {
    std::string path;
    int flags = 0;
};

class FakeSystem {
public:
    std::vector<OpenCall> opens;
    std::vector<int> closes;
    std::vector<SgCall> sgCalls;
    std::vector<unsigned long> otherIoctls;

    // errno of an open by access mode (O_RDONLY, O_RDWR); 0: it opens.
    std::map<int, int> openErrno;
    // Answers in order; when they run out, the default: a command that
    // completed, with CK_COND's ATA return descriptor.
    std::deque<SgAnswer> answers;
    SgAnswer standing = completed(Registers{});
    uint64_t sizeBytes = 500107862016ull;
    int sizeErrno = 0;

    static SgAnswer completed(const Registers& r) {
        SgAnswer a;
        a.status = kCheckCondition;
        a.driver = kDriverSense;
        a.sense = ataReturnSense(kRecoveredError, 0x00, kAtaInfoAvailable, r);
        return a;
    }

    linuxdrives::SystemCalls calls() {
        linuxdrives::SystemCalls c;
        c.open = [this](const std::string& path, int flags) { return open(path, flags); };
        c.close = [this](int fd) { closes.push_back(fd); };
        c.ioctl = [this](int fd, unsigned long request, void* argument) {
            return ioctl(fd, request, argument);
        };
        return c;
    }

private:
    int open(const std::string& path, int flags) {
        opens.push_back({path, flags});
        auto it = openErrno.find(flags & O_ACCMODE);
        if (it != openErrno.end() && it->second != 0)
            return -it->second;
        return 100 + static_cast<int>(opens.size());
    }

    int ioctl(int fd, unsigned long request, void* argument) {
        if (request == BLKGETSIZE64) {
            if (sizeErrno)
                return sizeErrno;
            *static_cast<uint64_t*>(argument) = sizeBytes;
            return 0;
        }
        if (request != SG_IO) {
            otherIoctls.push_back(request);
            return ENOTTY;
        }
        auto* h = static_cast<sg_io_hdr_t*>(argument);
        SgCall call;
        call.fd = fd;
        call.interfaceId = h->interface_id;
        call.direction = h->dxfer_direction;
        call.cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
        call.dataBytes = h->dxfer_len;
        if (h->dxfer_direction == SG_DXFER_TO_DEV && h->dxferp)
            call.dataOut.assign(static_cast<uint8_t*>(h->dxferp),
                                static_cast<uint8_t*>(h->dxferp) + h->dxfer_len);
        call.timeoutMs = h->timeout;
        call.senseRoom = h->mx_sb_len;
        sgCalls.push_back(call);

        SgAnswer a = standing;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        if (a.errnoValue)
            return a.errnoValue;
        if (h->dxfer_direction == SG_DXFER_FROM_DEV && h->dxferp && !a.dataIn.empty())
            std::memcpy(h->dxferp, a.dataIn.data(),
                        std::min<size_t>(a.dataIn.size(), h->dxfer_len));
        h->status = a.status;
        h->masked_status = static_cast<unsigned char>((a.status >> 1) & 0x7F);
        h->host_status = a.host;
        h->driver_status = a.driver;
        const size_t senseBytes = std::min<size_t>(a.sense.size(), h->mx_sb_len);
        if (senseBytes)
            std::memcpy(h->sbp, a.sense.data(), senseBytes);
        h->sb_len_wr = static_cast<unsigned char>(senseBytes);
        h->resid = a.resid;
        h->duration = a.durationMs;
        return 0;
    }
};

// ---------------------------------------------------------------------------
// The fake tree.

// Where the disk hangs in sysfs, under devices/.
inline std::string sataPath(int port) {
    const std::string h = std::to_string(port - 1);
    return "pci0000:00/0000:00:1f.2/ata" + std::to_string(port) + "/host" + h + "/target" + h +
           ":0:0/" + h + ":0:0:0";
}
inline std::string sasPath(int phy) {
    const std::string p = std::to_string(phy);
    return "pci0000:00/0000:00:03.0/0000:03:00.0/host7/port-7:" + p + "/end_device-7:" + p +
           "/target7:0:" + p + "/7:0:" + p + ":0";
}
inline std::string scsiPath(int target) {
    const std::string t = std::to_string(target);
    return "pci0000:00/0000:00:04.0/virtio2/host2/target2:0:" + t + "/2:0:" + t + ":0";
}
inline std::string usbPath() {
    return "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
}

struct DiskLayout {
    std::string name;
    std::string hostPath; // under devices/
    std::string vendor = "ATA     ";
    std::string model = "KYT SIM SSD 128G";
    std::string majorMinor;
    std::string logicalBlock = "512";
    std::string maxHwSectorsKb = "32767";
    bool removable = false;
    Bytes vpdPage89; // device/vpd_pg89 when not empty
};

// The ATA Information VPD page libata answers: IDENTIFY DEVICE data at byte
// 60, its model (words 27-46) byte-swapped as the drive sends it.
inline Bytes ataInformationPage(const std::string& model, uint8_t pageCode = 0x89,
                                uint8_t command = 0xEC) {
    Bytes page(572, 0);
    page[1] = pageCode;
    page[2] = 0x02;
    page[3] = 0x38;
    const std::string satVendor = "linux   ";
    std::copy(satVendor.begin(), satVendor.end(), page.begin() + 8);
    page[56] = command;
    std::string padded = model;
    padded.resize(40, ' ');
    for (size_t i = 0; i < 40; ++i)
        page[60 + 54 + (i ^ 1)] = static_cast<uint8_t>(padded[i]);
    return page;
}

class FakeTree {
public:
    explicit FakeTree(fs::path root) : root_(std::move(root)) {
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::create_directories(root_ / "sys" / "block");
        fs::create_directories(root_ / "sys" / "dev" / "block");
        fs::create_directories(root_ / "sys" / "class" / "block");
        fs::create_directories(root_ / "sys" / "class" / "net");
        fs::create_directories(root_ / "dev");
        fs::create_directories(root_ / "proc" / "self");
        fs::create_directories(root_ / "proc" / "net");
        setCapabilities("000001ffffffffff");
        setRootMount("0:31", "overlay", "overlay");
    }

    const fs::path& root() const { return root_; }

    // A whole disk with its attributes, device node and links.
    void addDisk(const DiskLayout& d) {
        const fs::path dir = devices() / d.hostPath / "block" / d.name;
        fs::create_directories(dir / "queue");
        write(dir / "queue" / "logical_block_size", d.logicalBlock + "\n");
        write(dir / "queue" / "max_hw_sectors_kb", d.maxHwSectorsKb + "\n");
        write(dir / "removable", d.removable ? "1\n" : "0\n");
        write(dir / "size", "976773168\n");
        write(devices() / d.hostPath / "vendor", d.vendor + "\n");
        write(devices() / d.hostPath / "model", d.model + "\n");
        if (!d.vpdPage89.empty())
            write(devices() / d.hostPath / "vpd_pg89",
                  std::string(d.vpdPage89.begin(), d.vpdPage89.end()));
        fs::create_directory_symlink("../..", dir / "device");
        blockDirs_[d.name] = dir;
        linkBlock(d.name, dir, d.majorMinor, true);
        write(root_ / "dev" / d.name, "");
    }

    // A partition of a disk added before.
    std::string addPartition(const std::string& disk, int number, const std::string& majorMinor) {
        const bool digitEnd = std::isdigit(static_cast<unsigned char>(disk.back())) != 0;
        const std::string name = disk + (digitEnd ? "p" : "") + std::to_string(number);
        const fs::path dir = blockDirs_.at(disk) / name;
        fs::create_directories(dir);
        write(dir / "partition", std::to_string(number) + "\n");
        blockDirs_[name] = dir;
        linkBlock(name, dir, majorMinor, false);
        write(root_ / "dev" / name, "");
        return name;
    }

    // A device-mapper or md device over the named block devices.
    void addLayer(const std::string& name, const std::string& majorMinor,
                  const std::vector<std::string>& lower) {
        const fs::path dir = devices() / "virtual" / "block" / name;
        fs::create_directories(dir / "slaves");
        for (const std::string& l : lower)
            fs::create_directory_symlink(fs::relative(blockDirs_.at(l), dir / "slaves"),
                                         dir / "slaves" / l);
        blockDirs_[name] = dir;
        linkBlock(name, dir, majorMinor, true);
        write(root_ / "dev" / name, "");
    }

    // Another kind of block device the disk list must leave out.
    void addOtherBlock(const std::string& name, const std::string& hostPath,
                       const std::string& majorMinor) {
        const fs::path dir = devices() / hostPath / "block" / name;
        fs::create_directories(dir);
        blockDirs_[name] = dir;
        linkBlock(name, dir, majorMinor, true);
    }

    void removeDisk(const std::string& name) {
        fs::remove(root_ / "sys" / "block" / name);
        fs::remove_all(blockDirs_.at(name));
        fs::remove(root_ / "dev" / name);
    }

    void setRootMount(const std::string& majorMinor, const std::string& source,
                      const std::string& type) {
        write(root_ / "proc" / "self" / "mountinfo",
              "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
              "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
              "28 1 " +
                  majorMinor + " / / rw,relatime shared:1 - " + type + " " + source +
                  " rw\n"
                  "30 28 0:25 / /tmp rw - tmpfs tmpfs rw\n");
    }

    // A symbolic link under dev/ (/dev/mapper/vg-root -> ../dm-0).
    void addDevLink(const std::string& path, const std::string& target) {
        fs::create_directories((root_ / "dev" / path).parent_path());
        fs::create_symlink(target, root_ / "dev" / path);
    }

    // The SATA speed libata's link of port ataN reports ("<unknown>" on a
    // PATA port).
    void setAtaLinkSpeed(int port, const std::string& speed) {
        write(root_ / "sys" / "class" / "ata_link" / ("link" + std::to_string(port)) / "sata_spd",
              speed + "\n");
    }

    void setCapabilities(const std::string& effectiveHex) {
        write(root_ / "proc" / "self" / "status",
              "Name:\truvadur\nCapInh:\t0000000000000000\nCapPrm:\t" + effectiveHex +
                  "\nCapEff:\t" + effectiveHex + "\nCapBnd:\t000001ffffffffff\n");
    }

    void addInterface(const std::string& name, const std::string& operstate,
                      const std::string& flags) {
        const fs::path dir = root_ / "sys" / "class" / "net" / name;
        fs::create_directories(dir);
        write(dir / "operstate", operstate + "\n");
        write(dir / "flags", flags + "\n");
    }
    void setRoutes(const std::string& ipv4Rows, const std::string& ipv6Rows = "") {
        write(root_ / "proc" / "net" / "route",
              "Iface\tDestination\tGateway "
              "\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" +
                  ipv4Rows);
        write(root_ / "proc" / "net" / "ipv6_route", ipv6Rows);
    }

    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    fs::path devices() const { return root_ / "sys" / "devices"; }

    void linkBlock(const std::string& name, const fs::path& dir, const std::string& majorMinor,
                   bool listed) {
        if (listed)
            fs::create_directory_symlink(fs::relative(dir, root_ / "sys" / "block"),
                                         root_ / "sys" / "block" / name);
        fs::create_directory_symlink(fs::relative(dir, root_ / "sys" / "class" / "block"),
                                     root_ / "sys" / "class" / "block" / name);
        if (!majorMinor.empty())
            fs::create_directory_symlink(fs::relative(dir, root_ / "sys" / "dev" / "block"),
                                         root_ / "sys" / "dev" / "block" / majorMinor);
    }

    fs::path root_;
    std::map<std::string, fs::path> blockDirs_;
};

inline fs::path uniqueTreeRoot() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return fs::temp_directory_path() / ("ruvadur_linux_" + std::to_string(::getpid()) + "_" + name);
}

inline std::string drivePath(int n) {
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
}

struct Answer {
    BOOL ok = FALSE;
    DWORD error = 0;
    DWORD returned = 0;
};

// The back end over a fake tree and fake calls, installed for each test.
class LinuxTest : public ::testing::Test {
protected:
    LinuxTest() : tree(uniqueTreeRoot()) {}

    void TearDown() override {
        for (HANDLE h : handles)
            CloseHandle(h);
        handles.clear();
        platform::installBackend(nullptr);
        machine.reset();
        std::error_code ec;
        fs::remove_all(tree.root(), ec);
    }

    // Made on first use, after the test has laid out its tree.
    linuxdrives::LinuxBackend& backend() {
        if (!machine) {
            machine =
                std::make_unique<linuxdrives::LinuxBackend>(tree.root().string(), fake.calls());
            platform::installBackend(machine.get());
        }
        return *machine;
    }

    void addSataDisk(const std::string& name, int port, const std::string& model = "KYT SIM SSD") {
        DiskLayout d;
        d.name = name;
        d.hostPath = sataPath(port);
        d.model = model;
        tree.addDisk(d);
    }

    HANDLE open(const std::string& path, DWORD access = MAXIMUM_ALLOWED) {
        backend();
        SetLastError(0);
        HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        lastOpenError = GetLastError();
        if (h != INVALID_HANDLE_VALUE)
            handles.push_back(h);
        return h;
    }

    HANDLE openDrive(int n) {
        HANDLE h = open(drivePath(n));
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << drivePath(n) << " error " << lastOpenError;
        return h;
    }

    static Answer control(HANDLE h, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
        Answer a;
        SetLastError(0);
        a.ok = DeviceIoControl(h, code, in, inSize, out, outSize, &a.returned, nullptr);
        a.error = a.ok ? 0 : GetLastError();
        return a;
    }

    FakeSystem fake;
    FakeTree tree;
    std::unique_ptr<linuxdrives::LinuxBackend> machine;
    std::vector<HANDLE> handles;
    DWORD lastOpenError = 0;
};

} // namespace linuxtest
