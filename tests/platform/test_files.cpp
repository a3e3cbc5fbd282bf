// CreateFile, DeviceIoControl, CancelIo and CloseHandle routed to the back
// end, with the Windows error codes.
#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A device that answers one control code by echoing its input reversed, and
// fails every other code with the error it was given.
class FakeDevice : public platform::Device {
public:
    static constexpr DWORD kEcho = 0x00220004;

    // The counter belongs to the caller, so a test can tell when the last reference to a device is
    // gone without holding one itself.
    explicit FakeDevice(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~FakeDevice() override { --*alive_; }

    bool control(platform::IoRequest& request, DWORD& error) override {
        // Held while onControl runs, so the hook must not send this device another request: it
        // would lock a mutex that its own thread already holds. Closing the handle from the hook
        // is fine.
        std::lock_guard<std::mutex> lock(mutex_);
        codes.push_back(request.code);
        if (onControl)
            onControl();
        if (request.code != kEcho) {
            error = failWith;
            request.bytesReturned = claimOnFailure;
            return false;
        }
        // The smaller size keeps both buffers within bounds. Copying starts from the end of the
        // input: 1, 2, 3, 4 fills an output of 8 with 4, 3, 2, 1, and an output of 2 would get 4,
        // 3.
        DWORD n = std::min(request.inSize, request.outSize);
        for (DWORD i = 0; i < n; ++i)
            request.out[i] = request.in[request.inSize - 1 - i];
        // Zero in claimBytes means the true count; another value is reported as it is, even if it
        // is larger than the output.
        request.bytesReturned = claimBytes ? claimBytes : n;
        return true;
    }
    void cancelIo() override { ++cancels; }

    std::mutex mutex_;
    std::vector<DWORD> codes;
    DWORD failWith = ERROR_INVALID_FUNCTION;
    DWORD claimBytes = 0; // a device that reports more than it may
    DWORD claimOnFailure = 0;
    std::function<void()> onControl;
    std::atomic<int> cancels{0};

private:
    std::atomic<int>* alive_;
};

class FakeBackend : public platform::DriveBackend {
public:
    // Records the attempt first, so failed opens show up in opened too. An entry in errors then
    // wins over the path check, and one fixed path succeeds. Each success creates a new device.
    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override {
        opened.push_back({path, access});
        auto it = errors.find(path);
        if (it != errors.end()) {
            error = it->second;
            return nullptr;
        }
        if (path != "\\\\.\\PHYSICALDRIVE1") {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        last = std::make_shared<FakeDevice>(&alive);
        return last;
    }
    std::vector<std::pair<std::string, DWORD>> opened;
    // Maps a path to the code that open() fails with. An entry of ERROR_SUCCESS makes it fail
    // without giving a code.
    std::map<std::string, DWORD> errors;
    // Holds its own reference, so the newest device survives CloseHandle until this is reset or
    // the next open replaces it.
    std::shared_ptr<FakeDevice> last;
    std::atomic<int> alive{0};
};

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override { platform::installBackend(&backend); }
    // The back end is a fixture member, so it has to be uninstalled before the fixture is
    // destroyed.
    void TearDown() override { platform::installBackend(nullptr); }

    HANDLE openDrive() {
        return CreateFileA("\\\\.\\PHYSICALDRIVE1", MAXIMUM_ALLOWED,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING, nullptr);
    }
    FakeBackend backend;
};

TEST_F(PlatformFiles, CreateFileAHandsPathAndAccessToTheBackend) {
    HANDLE h = openDrive();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Failure is reported as INVALID_HANDLE_VALUE, but null must not be handed out as a good
    // handle either.
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(backend.opened.size(), 1u);
    EXPECT_EQ(backend.opened[0].first, "\\\\.\\PHYSICALDRIVE1");
    EXPECT_EQ(backend.opened[0].second, MAXIMUM_ALLOWED);
    EXPECT_EQ(CloseHandle(h), TRUE);
}

TEST_F(PlatformFiles, CreateFileWConvertsUtf16ToUtf8) {
    // U+00C4, U+20AC and U+1F600 (a surrogate pair), and an unpaired surrogate.
    const char16_t path[] = {u'\\', u'\\', u'.', u'\\', 0x00C4, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0};
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(backend.opened.size(), 1u);
    // U+00C4 becomes C3 84 and U+20AC becomes E2 82 AC. The pair D83D DE00 joins into U+1F600, F0
    // 9F 98 80, and the lone DC00 turns into the replacement character U+FFFD, EF BF BD.
    EXPECT_EQ(backend.opened[0].first, "\\\\.\\\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(backend.opened[0].second, GENERIC_READ);

    HANDLE drive =
        CreateFileW(u"\\\\.\\PHYSICALDRIVE1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    CloseHandle(drive);
}

struct OpenFailure {
    const char* name;
    const char* path;   // null: a null file name
    DWORD backendError; // 0: the back end gives no code
    DWORD expected;
};

class PlatformFilesOpenFailure : public PlatformFiles,
                                 public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(PlatformFilesOpenFailure, ReturnsInvalidHandleWithTheError) {
    const OpenFailure& c = GetParam();
    // A null path cannot be a map key, and file-not-found is what open() answers for an unknown
    // path anyway, so neither gets an entry.
    if (c.path && c.backendError != ERROR_FILE_NOT_FOUND)
        backend.errors[c.path] = c.backendError;
    int before = platform::openHandleCount();
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.expected);
    // A failed open must not leave an entry behind in the handle table.
    EXPECT_EQ(platform::openHandleCount(), before);
}

// In two rows the result differs from what the back end says: a failure without a code becomes
// file-not-found, and an empty path becomes path-not-found.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformFilesOpenFailure,
    ::testing::Values(
        OpenFailure{"NoSuchDevice", "\\\\.\\PHYSICALDRIVE7", ERROR_FILE_NOT_FOUND,
                    ERROR_FILE_NOT_FOUND},
        OpenFailure{"AccessDenied", "\\\\.\\C:", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        OpenFailure{"BackendGivesNoCode", "\\\\.\\X:", ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
        OpenFailure{"EmptyPath", "", ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        OpenFailure{"NullPath", nullptr, 0, ERROR_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(PlatformFiles, EmptyBackendOpensNothing) {
    // Brings back the default empty back end. The fixture's own one is then out of reach, which
    // the empty opened list below confirms.
    platform::installBackend(nullptr);
    SetLastError(0);
    EXPECT_EQ(openDrive(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(backend.opened.empty());
    EXPECT_TRUE(platform::backend().diskInterfaces().empty());
    EXPECT_FALSE(platform::backend().internetConnected());
}

TEST_F(PlatformFiles, DeviceIoControlPassesTheBuffersAndReportsBytes) {
    HANDLE h = openDrive();
    BYTE in[4] = {1, 2, 3, 4};
    BYTE out[8] = {};
    DWORD returned = 0xFFFF;
    ASSERT_EQ(DeviceIoControl(h, FakeDevice::kEcho, in, 4, out, 8, &returned, nullptr), TRUE);
    EXPECT_EQ(returned, 4u);
    // Compares one byte more than was written: the fifth is still 0, so nothing went past the four
    // echoed bytes.
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{4, 3, 2, 1, 0}));
    EXPECT_EQ(backend.last->codes, std::vector<DWORD>{FakeDevice::kEcho});
    CloseHandle(h);
}

TEST_F(PlatformFiles, DeviceIoControlFailureSetsTheDevicesError) {
    HANDLE h = openDrive();
    BYTE out[40] = {};
    // Starts nonzero, so the zero checked below must have been written by the failing call.
    DWORD returned = 0xFFFF;
    backend.last->failWith = ERROR_IO_DEVICE;
    SetLastError(0);
    EXPECT_EQ(DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, out, 40, out, 40, &returned, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
    EXPECT_EQ(returned, 0u);
    // A device that fails without a code still leaves one.
    backend.last->failWith = ERROR_SUCCESS;
    EXPECT_EQ(DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, out, 40, out, 40, &returned, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(h);
}

TEST_F(PlatformFiles, BytesReturnedNeverExceedsTheOutputBuffer) {
    HANDLE h = openDrive();
    // The device claims 4096 bytes for a buffer of two. The call cuts the count to 2, so a caller
    // that uses it as a length stays inside its buffer.
    backend.last->claimBytes = 4096;
    BYTE in[2] = {9, 8};
    BYTE out[2] = {};
    DWORD returned = 0;
    ASSERT_EQ(DeviceIoControl(h, FakeDevice::kEcho, in, 2, out, 2, &returned, nullptr), TRUE);
    EXPECT_EQ(returned, 2u);
    // The count may be left out.
    EXPECT_EQ(DeviceIoControl(h, FakeDevice::kEcho, in, 2, out, 2, nullptr, nullptr), TRUE);
    CloseHandle(h);
}

TEST_F(PlatformFiles, DeviceIoControlRefusesWhatIsNotAnOpenDevice) {
    // A valid handle of the wrong kind; it must be refused with the same error as a closed or null
    // one.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE closed = openDrive();
    CloseHandle(closed);
    BYTE out[12] = {};
    DWORD returned = 0;
    for (HANDLE h : {event, closed, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, out, 12,
                                  &returned, nullptr),
                  FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(CancelIo(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    CloseHandle(event);
}

TEST_F(PlatformFiles, DeviceIoControlRefusesOverlappedAndSizesWithoutBuffers) {
    HANDLE h = openDrive();
    alignas(8) BYTE overlappedStorage[32] = {};
    auto* overlapped = reinterpret_cast<LPOVERLAPPED>(overlappedStorage);
    BYTE buffer[8] = {};
    DWORD returned = 0;
    // Each row has one thing wrong: an overlapped pointer with good buffers, then a size of 8 with
    // a null input, then a size of 8 with a null output.
    struct Case {
        LPVOID in;
        DWORD inSize;
        LPVOID out;
        DWORD outSize;
        LPOVERLAPPED overlapped;
    } cases[] = {
        {buffer, 8, buffer, 8, overlapped},
        {nullptr, 8, buffer, 8, nullptr},
        {buffer, 8, nullptr, 8, nullptr},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(DeviceIoControl(h, FakeDevice::kEcho, c.in, c.inSize, c.out, c.outSize, &returned,
                                  c.overlapped),
                  FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // None of them reached the device.
    EXPECT_TRUE(backend.last->codes.empty());
    CloseHandle(h);
}

TEST_F(PlatformFiles, CancelIoReachesTheDevice) {
    HANDLE h = openDrive();
    EXPECT_EQ(CancelIo(h), TRUE);
    EXPECT_EQ(backend.last->cancels.load(), 1);
    CloseHandle(h);
}

TEST_F(PlatformFiles, CloseHandleReleasesTheDeviceOnceAndOnlyOnce) {
    int before = platform::openHandleCount();
    HANDLE a = openDrive();
    HANDLE b = openDrive();
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::openHandleCount(), before + 2);
    // The second open already replaced the reference to the first device, and this drops the one
    // to the second. The handles are now the sole owners, so alive follows each CloseHandle.
    backend.last.reset();
    EXPECT_EQ(backend.alive.load(), 2);
    EXPECT_EQ(CloseHandle(a), TRUE);
    EXPECT_EQ(backend.alive.load(), 1);
    SetLastError(0);
    // The second close of the same handle must fail and leave the other device alone.
    EXPECT_EQ(CloseHandle(a), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CloseHandle(b), TRUE);
    EXPECT_EQ(backend.alive.load(), 0);
    EXPECT_EQ(platform::openHandleCount(), before);
}

TEST_F(PlatformFiles, DeviceClosedDuringItsOwnRequestLivesUntilTheRequestEnds) {
    HANDLE h = openDrive();
    // A raw pointer, because a shared one would keep the device alive and hide what is tested. It
    // is valid until the request below ends.
    FakeDevice* device = backend.last.get();
    backend.last.reset();
    std::atomic<bool> closed{false};
    device->onControl = [&] {
        closed = CloseHandle(h) == TRUE;
        // Still alive here: the call holds its own reference.
        EXPECT_EQ(backend.alive.load(), 1);
    };
    BYTE in[1] = {5};
    BYTE out[1] = {};
    DWORD returned = 0;
    // After the hook has closed the handle, control() still fills the buffer and unlocks the
    // device's mutex, so it relies on the reference held by this call.
    EXPECT_EQ(DeviceIoControl(h, FakeDevice::kEcho, in, 1, out, 1, &returned, nullptr), TRUE);
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(out[0], 5);
    // The call's reference was the last one, so the device is gone as soon as the call returns.
    EXPECT_EQ(backend.alive.load(), 0);
}

TEST(PlatformBackend, OwnedBackendIsReleasedWhenReplaced) {
    struct Tracked : platform::EmptyBackend {
        explicit Tracked(std::atomic<int>* count) : count_(count) { ++*count_; }
        ~Tracked() override { --*count_; }
        // The empty back end answers false here, so true shows that the tracked one is in use.
        bool internetConnected() override { return true; }
        std::atomic<int>* count_;
    };
    std::atomic<int> count{0};
    platform::installOwnedBackend(std::make_unique<Tracked>(&count));
    EXPECT_EQ(count.load(), 1);
    EXPECT_TRUE(platform::backend().internetConnected());
    // The new back end is built before the old one is released, so the count goes from 1 to 2 and
    // back to 1.
    platform::installOwnedBackend(std::make_unique<Tracked>(&count));
    EXPECT_EQ(count.load(), 1);
    // A null pointer also releases the owned back end and puts the empty one in its place.
    platform::installBackend(nullptr);
    EXPECT_EQ(count.load(), 0);
    EXPECT_FALSE(platform::backend().internetConnected());
    EXPECT_NE(dynamic_cast<platform::EmptyBackend*>(&platform::backend()), nullptr);
}

TEST(PlatformBackend, EmptyBackendAnswersFileNotFound) {
    platform::EmptyBackend empty;
    DWORD error = 0;
    EXPECT_EQ(empty.open("\\\\.\\PHYSICALDRIVE0", GENERIC_READ, error), nullptr);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    std::string value;
    // False means that the back end has no value, which lets GetEnvironmentVariableA go on to the
    // process environment.
    EXPECT_FALSE(empty.environment("SystemDrive", value));
}

} // namespace
