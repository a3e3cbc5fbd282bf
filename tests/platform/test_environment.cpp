// GetEnvironmentVariableA: the Windows size rules, and the back end's values
// before the process environment's.
#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Checks where GetEnvironmentVariableA finds a value and how it reports length, required size and
// errors. The fixture sets a process variable and installs a back end whose map starts empty, so a
// lookup falls through to the process environment until a test fills the map. The size cases run
// the same call with buffers on both sides of an exact fit, and the other tests look at the
// last-error code and the buffer contents. The back end is a fixture member, so TearDown
// uninstalls it before it is destroyed.
class EnvironmentBackend : public platform::EmptyBackend {
public:
    bool environment(const std::string& name, std::string& value) override {
        auto it = values.find(name);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    std::map<std::string, std::string> values;
};

class PlatformEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("RUVADUR_TEST_VALUE", "C:", 1);
        // Removed in case the environment that started the tests defines it; the missing-variable
        // test needs it absent.
        unsetenv("RUVADUR_TEST_MISSING");
        platform::installBackend(&backend);
    }
    void TearDown() override {
        platform::installBackend(nullptr);
        unsetenv("RUVADUR_TEST_VALUE");
    }
    EnvironmentBackend backend;
};

struct SizeCase {
    const char* name;
    bool nullBuffer;
    DWORD size;
    DWORD result;
    const char* buffer; // what the buffer holds afterwards
};

class PlatformEnvironmentSizes : public PlatformEnvironment,
                                 public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PlatformEnvironmentSizes, ReturnsLengthOrRequiredSize) {
    const SizeCase& c = GetParam();
    char buffer[50];
    std::memset(buffer, 'x', sizeof(buffer));
    buffer[49] = '\0';
    SetLastError(12345);
    DWORD result =
        GetEnvironmentVariableA("RUVADUR_TEST_VALUE", c.nullBuffer ? nullptr : buffer, c.size);
    EXPECT_EQ(result, c.result);
    if (!c.nullBuffer) {
        // The comparison covers strlen(c.buffer) bytes: the three untouched x's when the value
        // does not fit, and the two bytes of "C:" when it does. The terminator is checked in
        // ExactFitWritesTheTerminator.
        EXPECT_EQ(std::string(buffer, std::strlen(c.buffer)), c.buffer);
    }
}

// The value "C:" has two characters. A size of 0 or 2 returns 3, the room needed with the
// terminator; a size of 3 or more returns 2, the length without it.
INSTANTIATE_TEST_SUITE_P(Cases, PlatformEnvironmentSizes,
                         ::testing::Values(SizeCase{"NullBufferAsksForTheSize", true, 0, 3, ""},
                                           SizeCase{"ZeroSize", false, 0, 3, "xxx"},
                                           SizeCase{"NoRoomForTheTerminator", false, 2, 3, "xxx"},
                                           SizeCase{"ExactFit", false, 3, 2, "C:\0"},
                                           SizeCase{"LargeBuffer", false, 50, 2, "C:\0"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return info.param.name;
                         });

TEST_F(PlatformEnvironment, ExactFitWritesTheTerminator) {
    char buffer[3] = {'x', 'x', 'x'};
    EXPECT_EQ(GetEnvironmentVariableA("RUVADUR_TEST_VALUE", buffer, 3), 2u);
    EXPECT_EQ(buffer[2], '\0');
    EXPECT_STREQ(buffer, "C:");
}

TEST_F(PlatformEnvironment, MissingVariableIsZeroWithEnvvarNotFound) {
    char buffer[50] = "untouched";
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("RUVADUR_TEST_MISSING", buffer, 50), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, 203u);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(PlatformEnvironment, EmptyValueIsZeroWithoutError) {
    setenv("RUVADUR_TEST_VALUE", "", 1);
    char buffer[4] = "abc";
    // A missing and an empty value both return zero, so the last error must tell them apart. It
    // starts as the not-found code to show that the call itself resets it.
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableA("RUVADUR_TEST_VALUE", buffer, 4), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "");
}

TEST_F(PlatformEnvironment, BackendValueComesFirst) {
    backend.values["RUVADUR_TEST_VALUE"] = "D:";
    backend.values["SystemDrive"] = "E:";
    char buffer[50] = {};
    EXPECT_EQ(GetEnvironmentVariableA("RUVADUR_TEST_VALUE", buffer, 50), 2u);
    EXPECT_STREQ(buffer, "D:");
    EXPECT_EQ(GetEnvironmentVariableA("SystemDrive", buffer, 50), 2u);
    EXPECT_STREQ(buffer, "E:");
    // A long value from the back end follows the same size rule.
    backend.values["SystemDrive"] = std::string(60, 'z');
    // Wipes the earlier "E:" so that leftovers cannot be taken for a partial copy. The value needs
    // 60 + 1 = 61 bytes and 50 are offered, so the size comes back.
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(GetEnvironmentVariableA("SystemDrive", buffer, 50), 61u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(PlatformEnvironment, NullNameIsInvalidParameter) {
    char buffer[8] = {};
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA(nullptr, buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
