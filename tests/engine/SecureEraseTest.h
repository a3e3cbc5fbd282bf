// The secure erase end to end: a started engine with a listed simulated
// drive, the request in the test thread, the step on the worker, and what
// came of it: the status codes, the messages, the device log, the commands
// on the wire and the drive's user data.
#pragma once

#include "SctHarness.h"

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <utility>

namespace erasetest {

using namespace scttest;
using enginetest::MakeRecord;
using simulated::Fault;
using simulated::FaultMatch;

constexpr uint8_t kIdentifyCommand = 0xEC;
constexpr uint8_t kPrepareCommand = 0xF3;
constexpr uint8_t kUnitCommand = 0xF4;
constexpr uint8_t kVendorCommand = 0xFE;
constexpr uint8_t kSctCommand = 0xB0;

constexpr char kTitle[] = "Secure Erase";

// A drive of the given platform ("sorvik" or "zentria"), with IDENTIFY word
// 128 as its security state and word 89 as its erase time.
inline simulated::DriveDescription eraseDrive(int n, Transport t, const char* platform = "sorvik",
                                              uint16_t word128 = 0x0001, uint16_t word89 = 0) {
    simulated::DriveDescription d = vendorDrive(n, t);
    d.identify = simulated::IdentifyBuilder()
                     .model("KYT ERASE TEST")
                     .serial("ERA000" + std::to_string(n))
                     .firmware("SV1.10")
                     .sectors(234441648)
                     .word(128, word128)
                     .word(89, word89)
                     .build();
    d.extra["platform"] = platform;
    return d;
}

using Message = std::pair<QString, QString>;

class SecureEraseTest : public SctEngineTest {
protected:
    void SetUp() override {
        SctEngineTest::SetUp();
        // The worker emits; a direct connection records in its thread.
        QObject::connect(
            engine.get(), &QCDevice::infoMessage, engine.get(),
            [this](QString title, QString text) {
                std::lock_guard<std::mutex> lock(messageMutex);
                messageList.emplace_back(title, text);
            },
            Qt::DirectConnection);
    }

    // Adds the drive, lists it as record 0 (with its IDENTIFY data, as the
    // scan stores it) and starts the engine.
    void listDrive(const simulated::DriveDescription& d) {
        drive = &backend.addDrive(d);
        DriveRecord record = MakeRecord(d.driveNumber, QString("ERA000%1").arg(d.driveNumber),
                                        "5-a1-b2-c3 000000001");
        std::copy(d.identify.begin(), d.identify.end(), record.identify);
        Publish({record});
        engine->Start();
        dataBefore = drive->userData();
    }

    // The whole erase of record 0; false when the step never ended.
    bool erase(bool variant, bool enhanced = false, bool master = true) {
        if (engine->RequestSecureErase(enhanced, master, 0, variant) != 0)
            return false;
        return recorder.WaitForStep(EventSecureErase);
    }

    std::vector<Message> messages() {
        std::lock_guard<std::mutex> lock(messageMutex);
        return messageList;
    }

    // The lines of the device log that start with `prefix`, without "\r\n".
    QStringList linesStartingWith(const QString& prefix) {
        QStringList out;
        for (const QString& line : logText().split("\r\n"))
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    QStringList eraseLines() { return linesStartingWith("SecureErase"); }

    // The drive's commands at a glance, SCT traffic left out: I IDENTIFY,
    // V the vendor command FEh, P PREPARE, U UNIT, ? anything else.
    std::string commandShape() const {
        std::string s;
        for (const Wire& w : wire()) {
            switch (w.command) {
            case kSctCommand:
                break;
            case kIdentifyCommand:
                s += 'I';
                break;
            case kVendorCommand:
                s += 'V';
                break;
            case kPrepareCommand:
                s += 'P';
                break;
            case kUnitCommand:
                s += 'U';
                break;
            default:
                s += '?';
            }
        }
        return s;
    }
    std::vector<Wire> commandsOf(uint8_t command) const {
        std::vector<Wire> out;
        for (const Wire& w : wire())
            if (w.command == command)
                out.push_back(w);
        return out;
    }
    // The raw requests of one ATA command, in either transport.
    std::vector<RecordedRequest> requestsOf(uint8_t command) const {
        std::vector<RecordedRequest> out;
        for (const RecordedRequest& r : drive->requests())
            if ((r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH) &&
                decode(r).command == command)
                out.push_back(r);
        return out;
    }

    // The erase codes of the step, SCT status failures left out.
    std::vector<int> eraseCodes() const {
        std::vector<int> out;
        for (int code : recorder.Codes())
            if (code == StatusErasing || code == StatusEraseFailed || code == StatusEraseComplete)
                out.push_back(code);
        return out;
    }

    // Every code came from one thread other than the test's, with value 0.
    void expectCodesFromTheWorker() const {
        const std::vector<enginetest::StatusEntry> entries = recorder.Statuses();
        ASSERT_FALSE(entries.empty());
        for (const enginetest::StatusEntry& e : entries) {
            EXPECT_NE(e.thread, std::this_thread::get_id()) << "code " << e.code;
            EXPECT_EQ(e.thread, entries.front().thread) << "code " << e.code;
            EXPECT_EQ(e.value, 0) << "code " << e.code;
        }
    }

    bool dataErased() const {
        const Bytes now = drive->userData();
        return !now.empty() &&
               std::all_of(now.begin(), now.end(), [](uint8_t b) { return b == 0; });
    }
    bool dataUntouched() const { return drive->userData() == dataBefore; }

    void addFault(int ataCommand, Fault fault) {
        FaultMatch match;
        match.ataCommand = ataCommand;
        drive->addFault(match, fault);
    }
    static Fault errorRegister(uint8_t value) {
        Fault f;
        f.kind = Fault::ErrorRegister;
        f.errorRegister = value;
        return f;
    }
    static Fault failedRequest(int times = -1) {
        Fault f;
        f.kind = Fault::FailRequest;
        f.remaining = times;
        return f;
    }

    Bytes dataBefore;
    std::mutex messageMutex;
    std::vector<Message> messageList;
};

} // namespace erasetest
