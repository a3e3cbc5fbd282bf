// The update steps end to end: the engine started and online against the
// local HTTP server (download form) or a package picked in test mode
// (package form), a simulated drive set behind the platform layer, the
// virtual clock, and a message box handler that records each question and
// answers it as the test says.
#pragma once

#include "DownloadHarness.h"

#include "platform/DriveBackend.h"
#include "platform/MessageBoxHandler.h"
#include "platform/simulated/SimulatedBackend.h"
#include "tests/support/PackageWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace updatetest {

using Bytes = std::vector<uint8_t>;
using downloadtest::Message;

struct Question {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

// A pass-through request as the drive saw it, read from its input bytes.
struct Frame {
    DWORD code = 0;
    bool scsi = false;
    uint8_t cdb0 = 0; // SCSI operation code (85h: SAT ATA PASS-THROUGH(16))
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0, command = 0;
    Bytes cdb;  // the SCSI command block as sent
    Bytes data; // everything behind the header
    bool succeeded = false;
};

inline Frame DecodeFrame(const simulated::RecordedRequest& r) {
    Frame f;
    f.code = r.code;
    f.succeeded = r.succeeded;
    if (r.code == IOCTL_ATA_PASS_THROUGH && r.input.size() >= 40) {
        f.features = r.input[32];
        f.count = r.input[33];
        f.lbaLow = r.input[34];
        f.lbaMid = r.input[35];
        f.lbaHigh = r.input[36];
        f.device = r.input[37];
        f.command = r.input[38];
        f.data.assign(r.input.begin() + 40, r.input.end());
    } else if (r.code == IOCTL_SCSI_PASS_THROUGH && r.input.size() >= 44) {
        f.scsi = true;
        const uint8_t cdbLength = r.input[6];
        f.cdb.assign(r.input.begin() + 28, r.input.begin() + 28 + std::min<int>(cdbLength, 16));
        f.cdb0 = r.input[28];
        if (f.cdb0 == 0x85) {
            f.features = r.input[28 + 4];
            f.count = r.input[28 + 6];
            f.lbaLow = r.input[28 + 8];
            f.lbaMid = r.input[28 + 10];
            f.lbaHigh = r.input[28 + 12];
            f.device = r.input[28 + 13];
            f.command = r.input[28 + 14];
        }
        f.data.assign(r.input.begin() + 44, r.input.end());
    }
    return f;
}

class UpdateTest : public downloadtest::DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        platform::installBackend(&backend);
        engine->commands.log = &engine->log;
        platform::installMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, unsigned type) {
                questions.push_back({text, caption, type});
                return questionAnswer;
            });
        engine->SetPackageFilePicker([this](const QString&, const QString&) {
            if (packageFor) {
                const QString name = packageEvent == EventBiosPackage ? engine->biosEntryName
                                                                      : engine->firmwareEntryName;
                EXPECT_TRUE(packageFor(name.toLatin1()).write(pickerAnswer));
            }
            return pickerAnswer;
        });
    }
    void TearDown() override {
        DownloadTest::TearDown();
        platform::installMessageBoxHandler({});
        platform::installBackend(nullptr);
        clock.setOnSleep({});
    }

    void ClearLog() {
        engine->log.Close();
        QFile::remove(dir.filePath("KYTTechnology.log"));
    }

    static QString PathOf(int driveNumber) {
        return QString("\\\\.\\PHYSICALDRIVE%1").arg(driveNumber);
    }

    // The package form: test mode, "local", and a package that holds `image`
    // under the entry name the request has just worked out (written when the
    // request asks for the file); `start` makes the request.
    void RunPackage(const QByteArray& image, int event, const std::function<int()>& start) {
        RunPackage(
            [image](const QByteArray& name) {
                return testsupport::PackageWriter().add(name, image);
            },
            event, start);
    }
    // The same with a package of the test's making for the entry name.
    void RunPackage(const testsupport::PackageMaker& make, int event,
                    const std::function<int()>& start) {
        packageFor = make;
        packageEvent = event;
        RunPackageFile(dir.filePath("update.pkg"), event, start);
        packageFor = {};
    }
    void RunPackageFile(const QString& path, int event, const std::function<int()>& start) {
        engine->testMode = true;
        pickerAnswer = path;
        AnswerNextFolderDialog(QString("local"));
        const int before = recorder.StepCount(event);
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(recorder.WaitForStep(event, before + 1));
    }

    // The download form: the server answers the image at serverPath.
    void RunDownload(const QString& serverPath, const QByteArray& image, int event,
                     const std::function<int()>& start) {
        engine->testMode = false;
        server.SetAnswer(serverPath, testhttp::Answer::Ok(image));
        const int before = recorder.StepCount(event);
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(SpinUntilIdle());
        ASSERT_TRUE(recorder.WaitForStep(event, before + 1));
    }

    // Wakes a download step the way httpdone does, with `arrived` in
    // downloadedImage and downloadSize claiming `claimed` bytes. A request
    // given up beforehand (404) names the drive, so the step's identity
    // check holds.
    void WakeDownloadStep(const QString& serverPath, const std::function<int()>& request,
                          const QByteArray& arrived, int64_t claimed, int event) {
        engine->testMode = false;
        server.SetAnswer(serverPath, testhttp::Answer::Status(404, "Not Found"));
        ASSERT_EQ(request(), 0);
        ASSERT_TRUE(SpinUntilIdle());
        messages.clear();
        const size_t codesBefore = recorder.Codes().size();
        engine->downloadedImage.Clear();
        ASSERT_TRUE(engine->downloadedImage.Append(arrived));
        engine->downloadSize = claimed;
        engine->biosDownloadPending = event == EventBiosDownloaded;
        engine->busy = true;
        ignoredCodes = codesBefore;
        const int before = recorder.StepCount(event);
        SetEvent(engine->events[event]);
        ASSERT_TRUE(recorder.WaitForStep(event, before + 1));
    }

    // The status codes (and values) of the step, after any a preceding
    // request sent.
    std::vector<int> Codes() const {
        std::vector<int> codes = recorder.Codes();
        codes.erase(codes.begin(), codes.begin() + std::min(ignoredCodes, codes.size()));
        return codes;
    }
    std::vector<std::pair<int, int>> CodesAndValues() const {
        std::vector<std::pair<int, int>> out;
        const std::vector<enginetest::StatusEntry> all = recorder.Statuses();
        for (size_t i = std::min(ignoredCodes, all.size()); i < all.size(); ++i)
            out.push_back({all[i].code, all[i].value});
        return out;
    }

    // The pass-through frames the drive received.
    std::vector<Frame> Frames(simulated::SimulatedDrive& drive) const {
        std::vector<Frame> frames;
        for (const simulated::RecordedRequest& r : drive.requests())
            if (r.code == IOCTL_ATA_PASS_THROUGH || r.code == IOCTL_SCSI_PASS_THROUGH)
                frames.push_back(DecodeFrame(r));
        return frames;
    }

    // Arms `fault` for the requests after the first one of the command (its
    // duration of kArmMs virtual milliseconds is the moment to arm it).
    static constexpr uint32_t kArmMs = 7;
    void ArmAfterFirst(simulated::SimulatedDrive& drive, uint8_t command, int feature,
                       const simulated::FaultMatch& match, const simulated::Fault& fault) {
        drive.setCommandDuration(command, feature, kArmMs);
        clock.setOnSleep([&drive, match, fault, armed = false](uint32_t ms) mutable {
            if (ms == kArmMs && !armed) {
                armed = true;
                drive.addFault(match, fault);
            }
        });
    }

    simulated::SimulatedBackend backend{simulated::Recording::On}; // the tests read the frames
    std::vector<Question> questions;
    int questionAnswer = IDOK;
    testsupport::PackageMaker packageFor; // set: the picker writes its package first
    int packageEvent = EventFirmwarePackage;
    size_t ignoredCodes = 0;
};

} // namespace updatetest
