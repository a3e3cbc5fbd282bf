// Shared pieces of the simulated drive tests: a back end and a virtual clock
// installed for each test, drives to put in it, frames built field by field
// and sent through the real calls (CreateFileA, DeviceIoControl).
#pragma once

#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "platform/win32.h"
#include "tests/support/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kIdentify = 0xEC;
constexpr uint8_t kSmart = 0xB0;
constexpr uint8_t kSmartReadData = 0xD0;
// ATA requires 4Fh in LBA mid and C2h in LBA high on SMART commands; a drive aborts one without
// them.
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;

inline std::string drivePath(int n) {
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
}

// A sector whose bytes tell their offset and the drive (so a wrong sector shows).
inline simulated::Sector patternSector(uint8_t seed) {
    simulated::Sector s{};
    // The sum wraps at 256: with seed 40h byte 64 is 64 + 192 = 256, stored as 0. The pattern
    // repeats every 256 bytes.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(seed + i * 3);
    return s;
}

inline simulated::DriveDescription sampleDrive(int n) {
    simulated::DriveDescription d;
    d.driveNumber = n;
    d.identify = simulated::IdentifyBuilder()
                     .model("SIM TEST DRIVE " + std::to_string(n))
                     .serial("SN000" + std::to_string(n))
                     .firmware("T1.0" + std::to_string(n))
                     .sectors(234441648)
                     .build();
    d.smart = patternSector(static_cast<uint8_t>(0x40 + n));
    // Goes with the sector count above, 234441648 * 512 bytes; change both together.
    d.capacityBytes = 120034123776ull;
    d.friendlyName = u"SIM TEST DRIVE ATA Device";
    return d;
}

struct Answer {
    BOOL ok = FALSE;
    DWORD error = 0;
    DWORD returned = 0;
};

class SimulatedTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installBackend(&backend);
        platform::installClock(&clock);
    }
    void TearDown() override {
        // The handles are closed while the back end that opened them is still installed. The two
        // pointers are then cleared, because they point at members that end with the test.
        for (HANDLE h : handles)
            CloseHandle(h);
        platform::installBackend(nullptr);
        platform::installClock(nullptr);
    }

    HANDLE open(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        // Recorded for TearDown to close, so a test must not close such a handle itself.
        if (h != INVALID_HANDLE_VALUE)
            handles.push_back(h);
        return h;
    }
    HANDLE openDrive(int n) { return open(drivePath(n)); }

    Answer control(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
        Answer a;
        // Cleared so that an error left by an earlier call is not taken for this one's; a
        // successful call reports 0 in any case.
        SetLastError(0);
        a.ok = DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &a.returned,
                               nullptr);
        a.error = a.ok ? 0 : GetLastError();
        return a;
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    platform::VirtualClock clock;
    std::vector<HANDLE> handles;
};

// The common start of the frame tests: drive 0, the sample drive, open.
class SampleDriveTest : public SimulatedTest {
protected:
    void SetUp() override {
        // The base goes first: the back end has to be installed before the drive can be opened
        // through CreateFileA. A failed ASSERT here keeps the test body from running with a bad
        // handle.
        SimulatedTest::SetUp();
        drive = &backend.addDrive(sampleDrive(0));
        h = openDrive(0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }

    simulated::SimulatedDrive* drive = nullptr;
    HANDLE h = INVALID_HANDLE_VALUE;
};

// ---------------------------------------------------------------------------
// Frames

struct TaskFile {
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0, command = 0;
};

// The eight bytes are in the order of CurrentTaskFile, the last one reserved and zero.
inline void putTaskFile(UCHAR* at, const TaskFile& t) {
    const UCHAR bytes[8] = {t.features, t.count,  t.lbaLow,  t.lbaMid,
                            t.lbaHigh,  t.device, t.command, 0};
    std::memcpy(at, bytes, 8);
}

inline ATA_PASS_THROUGH_EX ataHeader(const TaskFile& t, USHORT flags, ULONG length,
                                     ULONG timeout = 10) {
    ATA_PASS_THROUGH_EX h{};
    h.Length = sizeof(ATA_PASS_THROUGH_EX);
    h.AtaFlags = flags;
    h.DataTransferLength = length;
    h.TimeOutValue = timeout;
    // Data directly follows the header, as ataFrame lays it out; a command without data has offset
    // 0.
    h.DataBufferOffset = length ? sizeof(ATA_PASS_THROUGH_EX) : 0;
    putTaskFile(h.CurrentTaskFile, t);
    return h;
}

// An ATA_PASS_THROUGH_DIRECT header over the whole of `data`.
inline ATA_PASS_THROUGH_DIRECT directHeader(const TaskFile& t, USHORT flags, Bytes& data,
                                            ULONG timeout = 10) {
    ATA_PASS_THROUGH_DIRECT d{};
    d.Length = sizeof(d);
    d.AtaFlags = flags;
    d.DataTransferLength = static_cast<ULONG>(data.size());
    d.TimeOutValue = timeout;
    // The header keeps a pointer into data, so the vector must not be resized or destroyed before
    // the command has run.
    d.DataBuffer = data.data();
    putTaskFile(d.CurrentTaskFile, t);
    return d;
}

// An ATA_PASS_THROUGH_EX frame with room for the header and `sectors` sectors.
inline Bytes ataFrame(const ATA_PASS_THROUGH_EX& h, size_t sectors = 1) {
    // sectors sizes the buffer only. DataTransferLength comes from the header, and a caller who
    // wants them to match has to pass matching values.
    Bytes f(sizeof(h) + 512 * sectors, 0);
    std::memcpy(f.data(), &h, sizeof(h));
    return f;
}

inline ATA_PASS_THROUGH_EX headerOf(const Bytes& frame) {
    ATA_PASS_THROUGH_EX h;
    // Copied out because the frame is a plain byte buffer; it must hold at least a whole header.
    std::memcpy(&h, frame.data(), sizeof(h));
    return h;
}

// SAT ATA PASS-THROUGH(16) with the low-order registers.
inline Bytes sat16(uint8_t byte1, uint8_t byte2, const TaskFile& t) {
    // Bytes 3, 5, 7, 9 and 11 would carry the high-order registers of a 48-bit command and stay
    // zero.
    Bytes cdb(16, 0);
    cdb[0] = 0x85;
    cdb[1] = byte1;
    cdb[2] = byte2;
    cdb[4] = t.features;
    cdb[6] = t.count;
    cdb[8] = t.lbaLow;
    cdb[10] = t.lbaMid;
    cdb[12] = t.lbaHigh;
    cdb[13] = t.device;
    cdb[14] = t.command;
    return cdb;
}
// Byte 1 is the protocol shifted left by one, 4 * 2 = 08h in and 5 * 2 = 0Ah out. Byte 2 holds
// 06h, a length counted in blocks and taken from the count register, plus 08h for T_DIR on a read.
constexpr uint8_t kPioInByte1 = 0x08, kPioInByte2 = 0x0E;   // PIO Data-In, T_DIR 1
constexpr uint8_t kPioOutByte1 = 0x0A, kPioOutByte2 = 0x06; // PIO Data-Out, T_DIR 0

inline SCSI_PASS_THROUGH scsiHeader(const Bytes& cdb, UCHAR dataIn, ULONG length,
                                    ULONG timeout = 100) {
    SCSI_PASS_THROUGH h{};
    h.Length = sizeof(SCSI_PASS_THROUGH);
    h.CdbLength = static_cast<UCHAR>(cdb.size());
    h.DataIn = dataIn;
    h.DataTransferLength = length;
    h.TimeOutValue = timeout;
    h.DataBufferOffset = sizeof(SCSI_PASS_THROUGH);
    // Cdb has room for 16 bytes, so no longer block may be passed.
    std::memcpy(h.Cdb, cdb.data(), cdb.size());
    return h;
}

inline Bytes scsiFrame(const SCSI_PASS_THROUGH& h, size_t extra = 512) {
    Bytes f(sizeof(h) + extra, 0);
    std::memcpy(f.data(), &h, sizeof(h));
    return f;
}

inline SCSI_PASS_THROUGH scsiHeaderOf(const Bytes& frame) {
    SCSI_PASS_THROUGH h;
    std::memcpy(&h, frame.data(), sizeof(h));
    return h;
}

inline Bytes sectorBytes(const simulated::Sector& s) {
    return Bytes(s.begin(), s.end());
}

using testbytes::slice;

} // namespace simtest
