// One simulated drive behind the platform layer, opened as PHYSICALDRIVE0,
// and a device log in a temporary directory whose text the tests compare.
#pragma once

#include "command/DriveCommands.h"
#include "log/DeviceLog.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/Heap.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/TestBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for log texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toLatin1().toStdString() << '"';
}

// A device that fails every request.
struct FailingDevice : platform::Device {
    bool control(platform::IoRequest&, DWORD& error) override {
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
};

// The simulated set, able to refuse the opening of its disk interfaces and to
// give a system volume that does not tell its disk.
class TestBackend : public simulated::SimulatedBackend {
public:
    // The tests read the frames.
    TestBackend() : SimulatedBackend(simulated::Recording::On) {}

    bool refuseInterfaceOpens = false;
    std::string mutedVolume; // this path opens a device that answers nothing

    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override {
        if (!mutedVolume.empty() && path == mutedVolume)
            return std::make_shared<FailingDevice>();
        if (refuseInterfaceOpens) {
            for (const platform::DiskInterface& i : diskInterfaces()) {
                if (QString::fromStdU16String(i.devicePath).toStdString() == path) {
                    error = ERROR_ACCESS_DENIED;
                    return nullptr;
                }
            }
        }
        return SimulatedBackend::open(path, access, error);
    }
};

class CommandTest : public ::testing::Test {
protected:
    static constexpr const char* kDrivePath = "\\\\.\\PHYSICALDRIVE0";

    // Tests change the description before calling openDrive().
    simulated::DriveDescription description;

    CommandTest() {
        description.identify = simulated::IdentifyBuilder()
                                   .model("TEST MODEL 256GB")
                                   .serial("SIM0000001")
                                   .firmware("T1.0")
                                   .sectors(500118192)
                                   .build();
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        heapBefore = platform::liveHeapAllocations();
        handlesBefore = platform::openHandleCount();
        platform::installBackend(&backend);
        platform::installClock(&clock); // a drive's time-out costs no real time
        log.requestedName = dir.filePath("KYTTechnology.log");
        log.file.setFileName(log.requestedName);
        log.openRequested = true;
        log.enabled = 1;
        commands.log = &log;
    }

    void TearDown() override {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        platform::installBackend(nullptr);
        platform::installClock(nullptr);
        // Every frame and every handle a command takes is given back.
        EXPECT_EQ(platform::liveHeapAllocations(), heapBefore);
        EXPECT_EQ(platform::openHandleCount(), handlesBefore);
    }

    void openDrive() {
        drive = &backend.addDrive(description);
        handle =
            CreateFileA(kDrivePath, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        drive->clearRequests();
    }

    // The log file's bytes as text (one character per byte).
    QString logText() {
        log.Close();
        QFile f(log.requestedName);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll());
    }
    QByteArray logBytes() {
        log.Close();
        QFile f(log.requestedName);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    std::vector<simulated::RecordedRequest> requests() const { return drive->requests(); }

    QTemporaryDir dir;
    platform::VirtualClock clock;
    TestBackend backend;
    simulated::SimulatedDrive* drive = nullptr;
    HANDLE handle = nullptr;
    DeviceLog log;
    DriveCommands commands;
    int heapBefore = 0;
    int handlesBefore = 0;
};

// Little-endian field readers for frames as raw bytes, so that the expected
// layout is written out here rather than taken from the code's structures.
using testbytes::le16;
using testbytes::le32;
using testbytes::slice;
