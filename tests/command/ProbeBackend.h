// A bare back end whose one device records the sizes of every request and
// answers as the test sets it: what the simulated record does not show (the
// output lengths asked for, the heap during a call, the paths opened).
#pragma once

#include "command/DriveCommands.h"
#include "platform/DriveBackend.h"
#include "platform/Heap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct ProbeRequest {
    DWORD code;
    DWORD inSize;
    DWORD outSize;
};

struct ProbeDevice : platform::Device {
    std::vector<ProbeRequest> seen;
    int liveDuringCall = -1;
    // Answers a request; the default succeeds and returns the whole output.
    std::function<bool(platform::IoRequest&, DWORD&)> answer;

    bool control(platform::IoRequest& request, DWORD& error) override {
        seen.push_back({request.code, request.inSize, request.outSize});
        liveDuringCall = platform::liveHeapAllocations();
        if (answer)
            return answer(request, error);
        request.bytesReturned = request.outSize;
        return true;
    }
};

struct ProbeBackend : platform::DriveBackend {
    std::shared_ptr<ProbeDevice> device = std::make_shared<ProbeDevice>();
    std::vector<std::string> opened;
    std::string systemDrive = "C:";

    std::shared_ptr<platform::Device> open(const std::string& path, DWORD, DWORD&) override {
        opened.push_back(path);
        return device;
    }
    bool environment(const std::string& name, std::string& value) override {
        if (name != "SystemDrive")
            return false;
        value = systemDrive;
        return true;
    }
};

// The probe installed as the back end and drive 0 opened through it for each
// test; the handle closed and the back end removed after it.
template <class Base = ::testing::Test> class ProbeDriveTest : public Base {
protected:
    void SetUp() override {
        platform::installBackend(&backend);
        handle = CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(handle);
        platform::installBackend(nullptr);
    }

    ProbeBackend backend;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DriveCommands commands;
};
