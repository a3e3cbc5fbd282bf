// The Zentria-platform firmware update end to end: the engine against one
// simulated Zentria drive, the image from a package picked in test mode or
// downloaded from the local HTTP server, the segments read back from the
// drive's request record.
#pragma once

#include "DownloadHarness.h"

#include "engine/ImageNames.h"
#include "platform/DriveBackend.h"
#include "platform/Heap.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TestBytes.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentriatest {

using Bytes = std::vector<uint8_t>;

enum class Step { Package, Download };
enum class Link { Ata, Scsi };

inline const char* NameOf(Step s) {
    return s == Step::Package ? "package" : "download";
}

constexpr uint32_t kDeviceHeaderAt = 0x200;
constexpr char kPresentRevision[] = "HE1.10";

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}

// RFC 1071 over little-endian words, written out here on its own so that a
// fault of the engine's sum cannot hide itself: field 32-33 counted as zero.
inline uint16_t HeaderChecksum(const Bytes& image, uint32_t n) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t byte = (i == 32 || i == 33) ? 0 : image[i];
        sum += (i % 2 == 0) ? byte : byte << 8;
    }
    sum &= 0xFFFFFFFFu; // the sum is held in 32 bits
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}
inline void SealChecksum(Bytes& image) {
    const uint16_t c = HeaderChecksum(image, Le32(image, 28));
    image[32] = static_cast<uint8_t>(c);
    image[33] = static_cast<uint8_t>(c >> 8);
}

// A Zentria image of `size` bytes: both headers, the device header at 200h
// with `version`, its fields filled with recognisable bytes, a checksum over
// `checksumLength` bytes (the whole image unless given).
inline Bytes MakeImage(uint32_t size, const char* version = "1.14", int64_t checksumLength = -1) {
    Bytes b(size);
    for (uint32_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 8));
    Put32(b, 0, 0x704C37DF);
    Put32(b, 12, kDeviceHeaderAt);
    Put32(b, 28, checksumLength < 0 ? size : static_cast<uint32_t>(checksumLength));
    Put32(b, kDeviceHeaderAt, 0xE0030CC2);
    std::memcpy(b.data() + kDeviceHeaderAt + 32, version, 4);
    SealChecksum(b);
    return b;
}

inline QByteArray ToQt(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// One DOWNLOAD MICROCODE as the drive received it.
struct Segment {
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0;
    Bytes data;
    bool succeeded = false;
};

inline std::vector<Segment> SegmentsOf(const std::vector<simulated::RecordedRequest>& requests) {
    std::vector<Segment> out;
    for (const simulated::RecordedRequest& r : requests) {
        Segment s;
        const uint8_t* tf = nullptr;
        uint8_t scsiTaskFile[8] = {};
        if (r.code == IOCTL_ATA_PASS_THROUGH_DIRECT &&
            r.input.size() >= sizeof(ATA_PASS_THROUGH_DIRECT)) {
            tf = r.input.data() + offsetof(ATA_PASS_THROUGH_DIRECT, CurrentTaskFile);
            s.device = tf[5];
            s.data = r.directData;
        } else if (r.code == IOCTL_SCSI_PASS_THROUGH && r.input.size() >= 44) {
            const uint8_t* cdb = r.input.data() + offsetof(SCSI_PASS_THROUGH, Cdb);
            if (cdb[0] != 0x85 || cdb[14] != 0x92)
                continue;
            // SAT ATA PASS-THROUGH(16): the registers at their bytes.
            const int at[7] = {4, 6, 8, 10, 12, 13, 14};
            for (int i = 0; i < 7; ++i)
                scsiTaskFile[i] = cdb[at[i]];
            tf = scsiTaskFile;
            s.device = cdb[13];
            s.data.assign(r.input.begin() + 44, r.input.end());
        }
        if (!tf || tf[6] != 0x92)
            continue;
        s.features = tf[0];
        s.count = tf[1];
        s.lbaLow = tf[2];
        s.lbaMid = tf[3];
        s.lbaHigh = tf[4];
        s.succeeded = r.succeeded;
        out.push_back(s);
    }
    return out;
}

// The image as the drive received it: the segments' data one after another.
inline Bytes Joined(const std::vector<Segment>& segments) {
    Bytes all;
    for (const Segment& s : segments)
        all.insert(all.end(), s.data.begin(), s.data.end());
    return all;
}

// The Zentria drive of the tests, listed as the only record.
class ZentriaUpdateTest : public downloadtest::DownloadTest {
protected:
    void SetUp() override {
        platform::installBackend(&backend);
        DownloadTest::SetUp();
        engine->commands.log = &engine->log;
        QObject::connect(engine.get(), &QCDevice::infoProgress,
                         [this](int steps) { progressDialogs.push_back(steps); });
        heapBase = platform::liveHeapAllocations();
    }
    void TearDown() override {
        engine->CloseDrive();
        DownloadTest::TearDown();
        platform::installBackend(nullptr);
    }

    // A drive of the platform and its record, as a scan would have left them.
    void ListDrive(const QString& model, const char* configId, Link link = Link::Ata,
                   const QString& serial = "KYT5550000123",
                   const QString& wwn = "5-a1-b2-c3 000000000") {
        simulated::DriveDescription d;
        d.driveNumber = 1;
        d.identify = simulated::IdentifyBuilder()
                         .model(model.toStdString())
                         .serial(serial.toStdString())
                         .firmware(kPresentRevision)
                         .sectors(234441648)
                         .build();
        d.capacityBytes = 120034123776ull;
        d.portDriver = -1;
        d.busType = link == Link::Scsi ? BusTypeSas : BusTypeSata;
        d.acceptsAtaPassThrough = link == Link::Ata;
        d.extra["platform"] = "hx";
        drive = &backend.addDrive(d);
        record = downloadtest::KytDrive(1, model, kPresentRevision, configId);
        record.serial = serial;
        record.wwnText = wwn;
        record.platformType = PlatformHx;
        record.transport = link == Link::Scsi ? TransportScsi : TransportAta;
    }
    void Publish() { EngineTest::Publish({record}); }

    // Runs the step with the image and waits for its end.
    void Run(Step step, const Bytes& image) {
        if (step == Step::Package) {
            RunPackage([&image](const QByteArray& name) {
                return testsupport::PackageWriter().add(name, ToQt(image));
            });
            return;
        }
        Publish();
        MarkStart();
        engine->testMode = false;
        const QString name = imagenames::ZentriaImageName(record);
        server.SetAnswer(downloadtest::ImagePath(imagenames::ZentriaFolder(record), name),
                         testhttp::Answer::Ok(ToQt(image)));
        StartAndWait(step);
    }
    // The package step with a package of the test's making for the image name.
    void RunPackage(const testsupport::PackageMaker& make) {
        Publish();
        MarkStart();
        engine->testMode = true;
        pickerAnswer = dir.filePath("zentria.pkg");
        ASSERT_TRUE(make(imagenames::ZentriaImageName(record).toLatin1()).write(pickerAnswer));
        AnswerNextFolderDialog(QString("local"));
        StartAndWait(Step::Package);
    }
    void StartAndWait(Step step) {
        const int stepsBefore = recorder.StepCount(EventOf(step));
        ASSERT_EQ(engine->UpdateZentriaFirmware(0), 0);
        ASSERT_TRUE(SpinUntilIdle());
        // Busy is the step's last action; the step observer runs just after.
        ASSERT_TRUE(recorder.WaitForStep(EventOf(step), stepsBefore + 1));
        QCoreApplication::processEvents(); // the queued messages of the step
        EXPECT_EQ(platform::liveHeapAllocations(), heapBase) << "every buffer freed";
    }
    // What the next run sends and receives starts here.
    void MarkStart() {
        drive->clearRequests();
        clock.clearSleeps();
        messages.clear();
        progressDialogs.clear();
        statusMark = recorder.Statuses().size();
    }
    static int EventOf(Step step) {
        return step == Step::Package ? EventZentriaPackage : EventZentriaDownloaded;
    }

    std::vector<Segment> Segments() const { return SegmentsOf(drive->requests()); }
    // The statuses of the latest run.
    std::vector<enginetest::StatusEntry> Statuses() const {
        std::vector<enginetest::StatusEntry> all = recorder.Statuses();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(statusMark, all.size())),
                all.end()};
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const enginetest::StatusEntry& e : Statuses())
            codes.push_back(e.code);
        return codes;
    }
    std::vector<int> ProgressValues() const {
        std::vector<int> v;
        for (const enginetest::StatusEntry& e : Statuses())
            if (e.code == StatusFirmwareProgress)
                v.push_back(e.value);
        return v;
    }
    // Whether the drive saw any request (nothing opened and sent).
    bool DriveTouched() const { return !drive->requests().empty(); }

    // The drive's revision after the restart the success message asks for
    // (a DEVICE RESET on a handle of the test's own).
    std::string RevisionAfterRestart() {
        EXPECT_EQ(engine->OpenDrive(record.path), 0);
        uint8_t frame[44] = {};
        if (record.transport == TransportScsi)
            EXPECT_TRUE(engine->commands.ResetAfterDownloadScsi(engine->driveHandle, frame, 44));
        else
            EXPECT_TRUE(engine->commands.ResetAfterDownloadAta(engine->driveHandle, frame, 40));
        uint8_t identify[512] = {};
        EXPECT_EQ(engine->ReadIdentify(identify), 0);
        engine->CloseDrive();
        return testbytes::firmwareRevision(identify);
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    simulated::SimulatedDrive* drive = nullptr;
    DriveRecord record;
    std::vector<int> progressDialogs;
    int heapBase = 0;
    size_t statusMark = 0;
};

} // namespace zentriatest
