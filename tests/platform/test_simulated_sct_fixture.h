// A simulated drive with the maker's SCT vendor actions, and the three SCT
// log accesses sent as ATA pass-through frames through DeviceIoControl.
#pragma once

#include "settings/Settings.h"
#include "test_simulated_fixture.h"
#include "tests/support/SctActionCodes.h"
#include "tests/support/TestBytes.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace simtest {

constexpr uint8_t kSmartReadLog = 0xD5;
constexpr uint8_t kSmartWriteLog = 0xD6;
constexpr uint8_t kStatusLog = 0xE0;
constexpr uint8_t kAnswerLog = 0xE1;

using sctcodes::kDiagInfo;
using sctcodes::kFlashId;
using sctcodes::kFormat;
using sctcodes::kUnlock;

using testbytes::le16;
using testbytes::le32;

// A Sorvik-platform drive as a description gives it.
inline simulated::DriveDescription vendorDrive(int n) {
    simulated::DriveDescription d = sampleDrive(n);
    d.extra["vendor"] = "sorvik";
    d.extra["config_id"] = "2SIM0001";
    d.extra["vendor_word_a"] = "A1B2C3D4";
    d.extra["vendor_word_b"] = "00000120";
    d.extra["flash_id"] = "MT47F64G08KBXYA_MT47F64G08KBXYA";
    return d;
}

// AES-128-CBC over 256 bytes, no padding: the answer a host must give.
inline Bytes encipher(const Bytes& challenge, const uint8_t* key, const uint8_t* iv) {
    Bytes out(challenge.size() + 16, 0);
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_EncryptUpdate(ctx.get(), out.data(), &n, challenge.data(),
                      static_cast<int>(challenge.size()));
    EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}
inline Bytes buildAnswer(const Bytes& challenge) {
    return encipher(challenge, settings::kUnlockKey, settings::kUnlockIv);
}

// The output registers of one ATA exchange and its data.
struct LogAccess {
    Answer answer;
    uint8_t error = 0xFF;
    uint8_t status = 0;
    Bytes data;
};

class SimulatedSct : public SimulatedTest {
protected:
    void SetUp() override {
        SimulatedTest::SetUp();
        addAndOpen(vendorDrive(0));
    }
    void addAndOpen(const simulated::DriveDescription& d) {
        drive = &backend.addDrive(d);
        h = openDrive(d.driveNumber);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }

    // SMART READ LOG of one sector of `log`.
    LogAccess readLog(uint8_t log, uint8_t count = 1) {
        const TaskFile t{kSmartReadLog, count, log, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};
        Bytes frame = ataFrame(ataHeader(t, ATA_FLAGS_DATA_IN, 512));
        LogAccess r;
        r.answer = control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), sizeof(ATA_PASS_THROUGH_EX),
                           frame.data(), static_cast<DWORD>(frame.size()));
        r.error = headerOf(frame).CurrentTaskFile[TaskError];
        r.status = headerOf(frame).CurrentTaskFile[TaskStatus];
        r.data = slice(frame, sizeof(ATA_PASS_THROUGH_EX), 512);
        return r;
    }
    LogAccess status() { return readLog(kStatusLog); }
    LogAccess answerLog() { return readLog(kAnswerLog); }

    // SMART WRITE LOG of a key sector to log E0h: words 0-1 the action and
    // function, then `rest` from byte 4 (zeros when shorter).
    LogAccess writeKey(uint16_t action, uint16_t function, const Bytes& rest = {}) {
        Bytes sector(512, 0);
        sector[0] = action & 0xFF;
        sector[1] = action >> 8;
        sector[2] = function & 0xFF;
        sector[3] = function >> 8;
        std::copy(rest.begin(), rest.begin() + std::min<size_t>(rest.size(), 508),
                  sector.begin() + 4);
        return writeSector(sector);
    }
    LogAccess writeSector(const Bytes& sector, uint8_t lbaMid = kSmartLbaMid,
                          uint8_t lbaHigh = kSmartLbaHigh, uint8_t log = kStatusLog) {
        const TaskFile t{kSmartWriteLog, 1, log, lbaMid, lbaHigh, 0, kSmart};
        Bytes frame = ataFrame(ataHeader(t, ATA_FLAGS_DATA_OUT, 512));
        std::copy(sector.begin(), sector.end(), frame.begin() + sizeof(ATA_PASS_THROUGH_EX));
        LogAccess r;
        r.answer =
            control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), static_cast<DWORD>(frame.size()),
                    frame.data(), sizeof(ATA_PASS_THROUGH_EX));
        r.error = headerOf(frame).CurrentTaskFile[TaskError];
        r.status = headerOf(frame).CurrentTaskFile[TaskStatus];
        return r;
    }

    // C000h, then its answer: the diagnostic sector.
    Bytes diagnosticSector() {
        EXPECT_EQ(writeKey(kDiagInfo, 0).error, 0);
        LogAccess a = answerLog();
        EXPECT_EQ(a.error, 0);
        return a.data;
    }
    static Bytes challengeOf(const Bytes& diag) { return slice(diag, 256, 256); }

    // C001h with `answer` in bytes 256-511.
    LogAccess sendUnlock(const Bytes& answer) {
        Bytes sector(512, 0);
        sector[0] = 0x01;
        sector[1] = 0xC0;
        sector[2] = 0x01;
        std::copy(answer.begin(), answer.end(), sector.begin() + 256);
        return writeSector(sector);
    }
    void unlock() {
        ASSERT_EQ(sendUnlock(buildAnswer(challengeOf(diagnosticSector()))).error, 0);
        ASSERT_TRUE(drive->vendorUnlocked());
    }

    simulated::SimulatedDrive* drive = nullptr;
    HANDLE h = INVALID_HANDLE_VALUE;
};

} // namespace simtest
