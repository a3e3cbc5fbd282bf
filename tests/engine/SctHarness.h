// The engine against one simulated drive, opened as the worker steps open
// theirs, with the device log in a temporary directory. The SCT functions are
// called directly on the test thread while the worker idles.
#pragma once

#include "EngineHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "settings/Settings.h"
#include "tests/support/TestBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toLatin1().toStdString() << '"';
}

namespace scttest {

using Bytes = std::vector<uint8_t>;
using simulated::RecordedRequest;

// The line GetTransport writes for a drive without the miniport query, whose
// bus type then decides.
constexpr char kTransportLine[] = "Call for MINIPORT Interface Determination Fail 0\r\n";
// GetTransport on a handle that is not open: both queries fail.
constexpr char kNoDriveTransportLines[] = "Call for MINIPORT Interface Determination Fail 0\r\n"
                                          "Call for SATA/SCSI Interface Determination Fail 0\r\n";

constexpr char kEnter[] = "SmartCheckStatus Enter\r\n";
constexpr char kRequest[] = "SmartCheckStatus sending SCT status request\r\n";
constexpr char kExhausted[] = "SmartCheckStatus Exhausted retires\r\n";
constexpr char kExit[] = "SmartCheckStatus Exit\r\n\r\n";

inline QString stateLine(int state, int actionHigh = 0, int actionLow = 0) {
    return QString("SmartCheckStatus return Device State%1\r\nLast Action Code%2.%3 \r\n")
        .arg(state)
        .arg(actionHigh)
        .arg(actionLow);
}

// One status poll of an ATA drive that answers.
inline QString pollLines(int state, int actionHigh = 0, int actionLow = 0) {
    return QString(kRequest) + kRequest + stateLine(state, actionHigh, actionLow);
}

// A whole SmartCheckStatus on an ATA drive that answers ready at once.
inline QString readyStatus(int actionHigh = 0, int actionLow = 0) {
    return QString(kEnter) + kTransportLine + pollLines(0, actionHigh, actionLow) + kExit;
}

enum class Transport { Ata, Scsi, Unknown };

// A Sorvik-platform drive reached through the given transport.
inline simulated::DriveDescription vendorDrive(int n, Transport t) {
    simulated::DriveDescription d;
    d.driveNumber = n;
    d.identify = simulated::IdentifyBuilder()
                     .model("KYT SCT TEST")
                     .serial("SCT000" + std::to_string(n))
                     .firmware("SV1.10")
                     .sectors(234441648)
                     .build();
    d.capacityBytes = 120034123776ull;
    d.portDriver = -1; // the bus type decides
    d.busType = BusTypeSata;
    if (t == Transport::Scsi) {
        d.busType = BusTypeSas;
        d.acceptsAtaPassThrough = false;
    } else if (t == Transport::Unknown) {
        d.portDriver = StoragePortCodeSetATAport; // no pass-through the program uses
    }
    d.extra["vendor"] = "sorvik";
    d.extra["config_id"] = "1SCT0001";
    d.extra["vendor_word_a"] = "00011A03";
    d.extra["vendor_word_b"] = "00000120";
    return d;
}

inline Bytes encipher(const Bytes& plain, const uint8_t* key, const uint8_t* iv) {
    Bytes out(plain.size() + 16, 0);
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

using testbytes::le32;
using testbytes::slice;

// What a pass-through request was, read from its input bytes.
struct Wire {
    DWORD code = 0;
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, command = 0;
    uint32_t timeout = 0;
    Bytes data;     // data-out sector (empty for reads)
    Bytes returned; // data-in sector (empty for writes)
    // DataTransferLength as the frame came back: the bytes the drive moved.
    uint32_t returnedLength = kNoReturnedLength;
    bool succeeded = false;
    static constexpr uint32_t kNoReturnedLength = 0xFFFFFFFF; // no frame came back
};

// Where DataTransferLength sits in each pass-through frame.
constexpr size_t kAtaTransferLengthAt = 8;
constexpr size_t kScsiTransferLengthAt = 12;

inline uint32_t returnedLengthAt(const Bytes& output, size_t at) {
    return output.size() >= at + 4 ? le32(output, at) : Wire::kNoReturnedLength;
}

inline Wire decode(const RecordedRequest& r) {
    Wire w;
    w.code = r.code;
    w.succeeded = r.succeeded;
    if (r.code == IOCTL_ATA_PASS_THROUGH && r.input.size() >= 40) {
        w.features = r.input[32];
        w.count = r.input[33];
        w.lbaLow = r.input[34];
        w.lbaMid = r.input[35];
        w.lbaHigh = r.input[36];
        w.command = r.input[38];
        w.timeout = le32(r.input, 12);
        w.data = slice(r.input, 40, 512);
        w.returned = slice(r.output, 40, 512);
        w.returnedLength = returnedLengthAt(r.output, kAtaTransferLengthAt);
    } else if (r.code == IOCTL_SCSI_PASS_THROUGH && r.input.size() >= 44) {
        w.features = r.input[28 + 4];
        w.count = r.input[28 + 6];
        w.lbaLow = r.input[28 + 8];
        w.lbaMid = r.input[28 + 10];
        w.lbaHigh = r.input[28 + 12];
        w.command = r.input[28 + 14];
        w.timeout = le32(r.input, 16);
        w.data = slice(r.input, 44, 512);
        w.returned = slice(r.output, 44, 512);
        w.returnedLength = returnedLengthAt(r.output, kScsiTransferLengthAt);
    }
    return w;
}

// The three SCT accesses, told apart by feature and log.
inline bool isKeyWrite(const Wire& w) {
    return w.command == 0xB0 && w.features == 0xD6 && w.lbaLow == 0xE0 && w.lbaMid == 0x4F &&
           w.lbaHigh == 0xC2 && w.count == 1;
}
inline bool isAnswerRead(const Wire& w) {
    return w.command == 0xB0 && w.features == 0xD5 && w.lbaLow == 0xE1 && w.lbaMid == 0x4F &&
           w.lbaHigh == 0xC2 && w.count == 1;
}
inline bool isStatusRead(const Wire& w) {
    return w.command == 0xB0 && w.features == 0xD5 && w.lbaLow == 0xE0 && w.lbaMid == 0x4F &&
           w.lbaHigh == 0xC2 && w.count == 1;
}

// "K" key write, "A" answer read, "S" status read, "?" anything else: the
// order of the exchange at a glance.
inline std::string shape(const std::vector<Wire>& wires) {
    std::string s;
    for (const Wire& w : wires)
        s += isKeyWrite(w) ? 'K' : isAnswerRead(w) ? 'A' : isStatusRead(w) ? 'S' : '?';
    return s;
}

// A DEVICE RESET sent to the drive at path through a handle of its own, as
// another program would send it while the engine works.
inline void resetDriveAside(const char* path) {
    HANDLE h =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ATA_PASS_THROUGH_EX reset{};
    reset.Length = sizeof reset;
    reset.TimeOutValue = 10;
    reset.CurrentTaskFile[TaskCommand] = 0x08; // DEVICE RESET
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, &reset, sizeof reset, &reset,
                                sizeof reset, &returned, nullptr));
    CloseHandle(h);
}

class SctEngineTest : public enginetest::LoggedEngineTest {
protected:
    void SetUp() override {
        LoggedEngineTest::SetUp();
        StartEngineOn(&backend);
    }

    // The SMART READ LOGs (B0h, D5h: status and answer reads) the drive
    // receives meet the fault, as many as its remaining count says.
    void faultLogReads(const simulated::Fault& fault) {
        simulated::FaultMatch match;
        match.ataCommand = 0xB0;
        match.ataFeature = 0xD5;
        drive->addFault(match, fault);
    }
    // The next SMART READ LOG the drive receives meets the fault.
    void faultNextLogRead(simulated::Fault::Kind kind) {
        simulated::Fault fault;
        fault.kind = kind;
        fault.remaining = 1;
        faultLogReads(fault);
    }

    void openDrive(const simulated::DriveDescription& d) {
        drive = &backend.addDrive(d);
        ASSERT_EQ(engine->OpenDrive(QString("\\\\.\\PHYSICALDRIVE%1").arg(d.driveNumber)), 0);
        drive->clearRequests();
    }

    QString logText() {
        engine->log.Close();
        QFile f(dir.filePath("KYTTechnology.log"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll());
    }

    // The pass-through requests the drive received, decoded.
    std::vector<Wire> wire() const {
        std::vector<Wire> w;
        for (const RecordedRequest& r : drive->requests())
            if (r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH)
                w.push_back(decode(r));
        return w;
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    simulated::SimulatedDrive* drive = nullptr;
};

} // namespace scttest
