// The back end of the machine's own drives reading what the kernel hands
// back from SG_IO: status bytes, host and driver codes, sense data of any
// form and length, residual counts and data, for the frames a caller sends.
// The kernel is the fake of the back end's tests over a fake sysfs tree.
//
// The input: a count byte and that many kernel answers, each an errno byte
// (bit 7 set: the ioctl fails with the low bits), the SCSI status, host and
// driver words, a sense length byte and the sense, a residual count dword,
// the duration in milliseconds (dword), a data length word and the data;
// then the requests (DriveRequests.h).
#include "DriveRequests.h"
#include "FuzzInput.h"

#include "platform/Clock.h"
#include "tests/platform/test_linux_fixture.h"

#include <unistd.h>

namespace {

constexpr int kMaxAnswers = 8;

platform::VirtualClock virtualClock;
std::unique_ptr<linuxtest::FakeTree> tree;
linuxtest::FakeSystem kernel;

linuxtest::SgAnswer TakeAnswer(fuzzing::FuzzInput& input) {
    linuxtest::SgAnswer a;
    const uint8_t failure = input.Byte();
    a.errnoValue = failure & 0x80 ? failure & 0x7F : 0;
    a.status = input.Byte();
    a.host = input.Word();
    a.driver = input.Word();
    a.sense = input.Bytes(input.Byte());
    a.resid = static_cast<int>(input.Dword());
    a.durationMs = input.Dword();
    a.dataIn = input.Bytes(input.Word() % 8192);
    return a;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::installClock(&virtualClock);
    tree = std::make_unique<linuxtest::FakeTree>(
        linuxtest::fs::temp_directory_path() / ("ruvadur_fuzz_linux_" + std::to_string(getpid())));
    linuxtest::DiskLayout disk;
    disk.name = "sda";
    disk.hostPath = linuxtest::sataPath(1);
    disk.majorMinor = "8:0";
    tree->addDisk(disk);
    std::atexit([] {
        std::error_code ec;
        linuxtest::fs::remove_all(tree->root(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput input(data, size);
    kernel = linuxtest::FakeSystem{};
    const int answers = input.Byte() % (kMaxAnswers + 1);
    for (int i = 0; i < answers; ++i)
        kernel.answers.push_back(TakeAnswer(input));

    linuxdrives::LinuxBackend backend(tree->root().string(), kernel.calls());
    DWORD error = 0;
    const std::shared_ptr<platform::Device> drive =
        backend.open(fuzzing::DrivePath(0), GENERIC_READ | GENERIC_WRITE, error);
    if (drive)
        fuzzing::SendRequests(*drive, input);
    virtualClock.clearSleeps();
    return 0;
}
