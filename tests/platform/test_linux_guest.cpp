// The machine's-own-drives back end on a real kernel: a small Linux guest
// under QEMU with one emulated SATA disk of a chosen model, serial and
// world-wide name runs the drive scan of this program (the guest half
// below) against that disk, and the host half checks that it was listed
// with the texts a simulated drive of the same identity gives.
//
// The host half needs qemu-system-x86_64 and a guest kernel
// (RUVADUR_GUEST_KERNEL, see scripts/linux-guest-scan); without them it is
// skipped and says why. The guest half reaches a real disk, so it runs only
// where it is asked for explicitly (RUVADUR_GUEST_EXPECT_MODEL, which the
// guest's start script sets).
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kModel[] = "KYT QEMU GUEST SSD 240GB";
constexpr char kSerial[] = "KYTQ0001GUEST";
constexpr uint64_t kWorldWideName = 0x5001b44ab1c2d3e4ull;
constexpr char kPassLine[] = "RUVADUR-GUEST-RESULT 0";
constexpr int kMaxDrives = 15;

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool onPath(const std::string& program) {
    std::stringstream path(environment("PATH"));
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(LinuxGuest, ScanInsideQemuListsTheEmulatedDisk) {
    const fs::path script =
        fs::path(__FILE__).parent_path() / ".." / ".." / "scripts" / "linux-guest-scan";
    if (!onPath("qemu-system-x86_64"))
        GTEST_SKIP() << "qemu-system-x86_64 is not installed; scripts/linux-guest-scan needs it";
    const std::string kernel = environment("RUVADUR_GUEST_KERNEL");
    if (kernel.empty() || !fs::exists(kernel))
        GTEST_SKIP() << "no guest kernel: set RUVADUR_GUEST_KERNEL to a kernel with AHCI, SCSI "
                        "disk and virtio-9p support (see scripts/linux-guest-scan)";
    if (!fs::exists(script))
        GTEST_SKIP() << "scripts/linux-guest-scan is not beside the sources";

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = shellQuoted(script.string()) + " " + shellQuoted(self) + " " +
                                shellQuoted(kModel) + " " + shellQuoted(kSerial) + " " +
                                hex(kWorldWideName) + " 2>&1";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    std::array<char, 4096> chunk{};
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), run))
        output.append(chunk.data(), n);
    const int status = ::pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find(kPassLine), std::string::npos) << output;
}

// ---------------------------------------------------------------------------
// The guest half.

struct Listed {
    int number = -1;
    std::vector<uint8_t> identify;
    std::u16string friendlyName;
};

// IDENTIFY DEVICE through the ATA frame, as the scan reads it.
bool readIdentify(HANDLE h, std::vector<uint8_t>& out) {
    std::vector<uint8_t> frame(sizeof(ATA_PASS_THROUGH_EX) + 512, 0);
    ATA_PASS_THROUGH_EX header{};
    header.Length = sizeof header;
    header.AtaFlags = ATA_FLAGS_DATA_IN;
    header.DataTransferLength = 512;
    header.TimeOutValue = 10;
    header.DataBufferOffset = sizeof header;
    header.CurrentTaskFile[TaskCount] = 1;
    header.CurrentTaskFile[TaskCommand] = 0xEC;
    std::memcpy(frame.data(), &header, sizeof header);
    DWORD returned = 0;
    if (!DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, frame.data(), sizeof header, frame.data(),
                         static_cast<DWORD>(frame.size()), &returned, nullptr))
        return false;
    out.assign(frame.begin() + sizeof header, frame.end());
    return true;
}

std::vector<uint8_t> words(const std::vector<uint8_t>& identify, int first, int count) {
    return std::vector<uint8_t>(identify.begin() + 2 * first,
                                identify.begin() + 2 * (first + count));
}

TEST(LinuxGuest, ListedDriveIsTheEmulatedDisk) {
    const std::string model = environment("RUVADUR_GUEST_EXPECT_MODEL");
    if (model.empty())
        GTEST_SKIP() << "runs inside the QEMU guest of scripts/linux-guest-scan only: it reaches "
                        "the machine's real disks";
    const std::string serial = environment("RUVADUR_GUEST_EXPECT_SERIAL");
    const uint64_t wwn = std::strtoull(environment("RUVADUR_GUEST_EXPECT_WWN").c_str(), nullptr, 0);

    linuxdrives::LinuxBackend machine;
    platform::installBackend(&machine);
    for (const std::string& line : machine.driveMap())
        std::printf("drive map: %s\n", line.c_str());
    const std::string access = machine.accessMessage();
    ASSERT_EQ(access, "");

    std::vector<Listed> listed;
    for (int n = 0; n < kMaxDrives; ++n) {
        const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
        HANDLE h = CreateFileA(path.c_str(), MAXIMUM_ALLOWED, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        Listed drive;
        drive.number = n;
        EXPECT_TRUE(readIdentify(h, drive.identify)) << path << " error " << GetLastError();
        CloseHandle(h);
        listed.push_back(drive);
    }
    const std::vector<platform::DiskInterface> interfaces = machine.diskInterfaces();
    platform::installBackend(nullptr);

    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(interfaces.size(), 1u);
    ASSERT_EQ(listed[0].identify.size(), 512u);
    // The texts a simulated drive of the same identity gives.
    const simulated::Sector expected =
        simulated::IdentifyBuilder().model(model).serial(serial).worldWideName(wwn).build();
    const std::vector<uint8_t> same(expected.begin(), expected.end());
    EXPECT_EQ(words(listed[0].identify, 10, 10), words(same, 10, 10)) << "serial";
    EXPECT_EQ(words(listed[0].identify, 27, 20), words(same, 27, 20)) << "model";
    EXPECT_EQ(words(listed[0].identify, 108, 4), words(same, 108, 4)) << "world-wide name";
    const std::u16string name = interfaces[0].friendlyName;
    const std::u16string suffix = u" ATA Device";
    ASSERT_GT(name.size(), suffix.size());
    EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
}

} // namespace
