// MessageBoxA through the installed handler, GetVersionExW and the
// connection state.
#include "platform/DriveBackend.h"
#include "platform/MessageBoxHandler.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Exercises the platform layer's Win32 calls against state that a test installs first. A message
// box is answered by the installed handler or, when there is none, by a fixed default, so the
// handler must be in place before the call and is taken out again after it. The connection test
// follows the same pattern with a backend object that it installs and removes itself. The version
// tests install nothing and look only at the structure filled in and the last error.
struct DefaultCase {
    const char* name;
    UINT type;
    int answer;
};

class PlatformMessageBoxDefault : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(PlatformMessageBoxDefault, AnswersWithoutAsking) {
    platform::installMessageBoxHandler(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", GetParam().type), GetParam().answer);
}

// The default is the declining button wherever the box has one: MB_YESNO gives IDNO and
// MB_YESNOCANCEL gives IDCANCEL. The two icon cases show that icon bits or-ed into the type do not
// change the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformMessageBoxDefault,
    ::testing::Values(DefaultCase{"Ok", MB_OK, IDOK},
                      DefaultCase{"OkWithIcon", MB_OK | MB_ICONWARNING, IDOK},
                      DefaultCase{"OkCancel", MB_OKCANCEL, IDCANCEL},
                      DefaultCase{"YesNo", MB_YESNO, IDNO},
                      DefaultCase{"YesNoWithIcon", MB_YESNO | MB_ICONINFORMATION, IDNO},
                      DefaultCase{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL},
                      DefaultCase{"RetryCancel", MB_RETRYCANCEL, IDCANCEL}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return info.param.name; });

class PlatformMessageBox : public ::testing::Test {
protected:
    // Some handlers below capture a test's locals by reference, so one left installed would write
    // through dangling references on a later call.
    void TearDown() override { platform::installMessageBoxHandler(nullptr); }
};

TEST_F(PlatformMessageBox, HandlerGetsTextCaptionAndTypeAndAnswers) {
    std::string text, caption;
    unsigned type = 0;
    int calls = 0;
    platform::installMessageBoxHandler(
        [&](const std::string& t, const std::string& c, unsigned ty) {
            text = t;
            caption = c;
            type = ty;
            ++calls;
            return IDYES;
        });
    EXPECT_EQ(
        MessageBoxA(nullptr, "Same version. Update anyway?", "BIOS", MB_YESNO | MB_ICONWARNING),
        IDYES);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "Same version. Update anyway?");
    EXPECT_EQ(caption, "BIOS");
    EXPECT_EQ(type, MB_YESNO | MB_ICONWARNING);
    // Null texts arrive as empty strings.
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    EXPECT_EQ(text, "");
    EXPECT_EQ(caption, "");
}

TEST_F(PlatformMessageBox, HandlerAnswersACallFromAnotherThread) {
    std::thread::id asked;
    platform::installMessageBoxHandler([&](const std::string&, const std::string&, unsigned) {
        asked = std::this_thread::get_id();
        return IDOK;
    });
    int answer = 0;
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        answer = MessageBoxA(nullptr, "done", "Firmware", MB_OK);
    });
    // The join has to come before the reads: it orders the worker's writes to answer, asked and
    // worker ahead of them without a lock.
    t.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(asked, worker);
}

TEST_F(PlatformMessageBox, EmptyHandlerRestoresTheDefault) {
    platform::installMessageBoxHandler(
        [](const std::string&, const std::string&, unsigned) { return IDYES; });
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDYES);
    platform::installMessageBoxHandler(platform::MessageBoxHandler());
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDNO);
}

TEST(PlatformVersion, ReportsWindows10) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_EQ(GetVersionExW(&info), TRUE);
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwPlatformId, 2u);
    EXPECT_EQ(info.szCSDVersion[0], u'\0');
}

TEST(PlatformVersion, WrongSizeIsInsufficientBuffer) {
    // Zero, one byte short and four bytes too long: a size that is too large is refused just like
    // one that is too small.
    for (DWORD size :
         {DWORD(0), DWORD(sizeof(OSVERSIONINFOW) - 1), DWORD(sizeof(OSVERSIONINFOW) + 4)}) {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = size;
        // The last error outlives a call, so it is cleared to show that the code read below was
        // set by this one.
        SetLastError(0);
        EXPECT_EQ(GetVersionExW(&info), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(info.dwMajorVersion, 0u);
    }
}

class ConnectionBackend : public platform::EmptyBackend {
public:
    bool internetConnected() override { return connected; }
    bool connected = false;
};

TEST(PlatformInternet, ConnectedStateComesFromTheBackend) {
    ConnectionBackend backend;
    platform::installBackend(&backend);
    // Starts non-zero, so reading 0 afterwards proves that the disconnected call writes the flags.
    DWORD flags = 0xFFFF;
    EXPECT_EQ(InternetGetConnectedState(&flags, 0), FALSE);
    EXPECT_EQ(flags, 0u);
    backend.connected = true;
    EXPECT_NE(InternetGetConnectedState(&flags, 0), FALSE);
    EXPECT_NE(flags, 0u);
    EXPECT_NE(InternetGetConnectedState(nullptr, 0), FALSE);
    // The platform refers to the local object itself, which is why flipping connected took effect
    // above. It must be uninstalled before the object goes out of scope; with no backend the state
    // is then disconnected.
    platform::installBackend(nullptr);
    EXPECT_EQ(InternetGetConnectedState(&flags, 0), FALSE);
}

} // namespace
