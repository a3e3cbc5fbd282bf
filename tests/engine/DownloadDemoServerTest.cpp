// The demo's firmware server (scripts/firmware-server, started by the test on
// 127.0.0.1) has an image wherever the engine asks for one for the drives of
// the demo set: the script reads the demo set's table and names its images by
// rules of its own, so this holds the two together.
#include "DownloadHarness.h"

#include "platform/simulated/SimulatedBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

using namespace downloadtest;
using namespace enginetest;

namespace {

// The repository's root, from this file's place in it.
QString SourceRoot() {
    // This file sits two levels below the root, hence "../.."; a relative __FILE__ would resolve
    // against the working directory.
    return QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().filePath("../..");
}

// Word w fills bytes 2w and 2w+1, with its first character in the odd byte, so the pair is swapped
// while reading. Words 27 to 46, for example, are bytes 54 to 93, a model of 40 characters;
// trimming drops the padding.
QString AtaString(const simulated::Sector& identify, int firstWord, int words) {
    QByteArray text;
    for (int w = firstWord; w < firstWord + words; ++w) {
        text += static_cast<char>(identify[2 * w + 1]);
        text += static_cast<char>(identify[2 * w]);
    }
    return QString::fromLatin1(text).trimmed();
}

// A missing key and an empty value give the same empty string.
std::string Extra(const simulated::DriveDescription& d, const char* key) {
    const auto it = d.extra.find(key);
    return it == d.extra.end() ? std::string() : it->second;
}

// A drive of the demo set as a scan would list it, from what the drive
// answers (IDENTIFY) and the facts its vendor commands report.
DriveRecord RecordOf(const simulated::DriveDescription& d) {
    DriveRecord record;
    record.path = QString("\\\\.\\PHYSICALDRIVE%1").arg(d.driveNumber);
    record.driveNumber = d.driveNumber;
    record.model = AtaString(d.identify, 27, 20);
    record.serial = AtaString(d.identify, 10, 10);
    record.firmware = AtaString(d.identify, 23, 4);
    uint64_t wwn = 0;
    // The most significant word comes first, but each word is stored low byte first.
    for (int w = 108; w <= 111; ++w)
        wwn = (wwn << 16) | (d.identify[2 * w] | (d.identify[2 * w + 1] << 8));
    // The OUI is the 24 bits below the top four. With 5001122334455667h the shift leaves 5001122h
    // and the mask 001122h; padding keeps the leading zeros that the comparison with the maker's
    // text needs.
    record.oui = QString("%1").arg((wwn >> 36) & 0xFFFFFF, 6, 16, QChar('0'));
    record.wwnText = QString::number(wwn, 16);
    SetConfigId(record, Extra(d, "config_id").c_str());
    const std::string bios = Extra(d, "bios_version");
    if (!bios.empty()) {
        record.hasBios = true;
        record.biosVersion = QString::fromStdString(bios + "." + Extra(d, "bios_id"));
    }
    // Anything but "sorvik", a missing entry included, counts as HX, which alone makes
    // IsZentriaDrive true.
    record.platformType = Extra(d, "platform") == "sorvik" ? PlatformSorvik : PlatformHx;
    return record;
}

// The main dialog's choice between the two firmware requests.
bool IsZentriaDrive(const DriveRecord& r) {
    return r.firmware.startsWith("1363") || r.platformType == PlatformHx ||
           r.firmware.startsWith('E') || r.firmware.startsWith('H') || r.configId[0] == 'E' ||
           r.configId[0] == 'H';
}

class DemoServerTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // Picked first, because the engine and the script must be given the same port.
        port = testhttp::UnusedPort();
        engine->SetFirmwareServer("127.0.0.1", port);
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start("python3",
                     {SourceRoot() + "/scripts/firmware-server", "--port", QString::number(port),
                      "--token", QLatin1String(settings::kFirmwareToken), "--watch-pid",
                      QString::number(QCoreApplication::applicationPid()), "--quiet"});
        ASSERT_TRUE(script.waitForStarted(10000));
        // A started process may not be listening yet, so connections are tried until one succeeds.
        // An early exit of the script also ends the wait; the state check below tells the two
        // apart.
        ASSERT_TRUE(SpinUntil([this] {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", port);
            return probe.waitForConnected(200) || script.state() == QProcess::NotRunning;
        })) << "the server did not start";
        ASSERT_EQ(script.state(), QProcess::Running);
    }
    // Runs even when an assertion in SetUp failed, so the script may already have ended here.
    void TearDown() override {
        script.terminate();
        script.waitForFinished(10000);
        DownloadTest::TearDown();
    }

    quint16 port = 0;
    QProcess script;
};

TEST_F(DemoServerTest, EveryUpdateOfTheDemoDrivesFindsItsImage) {
    std::unique_ptr<simulated::SimulatedBackend> demo = simulated::makeDemoSet();
    std::vector<DriveRecord> records;
    for (int number : demo->driveNumbers())
        records.push_back(RecordOf(demo->drive(number)->description()));
    Publish(records);

    int updates = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const DriveRecord& r = records[i];
        // Skipped drives keep their place in the list, so i is still the index that was published.
        if (r.oui != QLatin1String(settings::kMakerOui))
            continue;
        SCOPED_TRACE(r.model.toStdString());
        const int index = static_cast<int>(i);
        struct Update {
            bool applies;
            std::function<int()> request;
            int step;
        };
        // The two firmware rows exclude each other while the BIOS row is independent, so a drive
        // gets at most two updates.
        const Update wanted[] = {
            {IsZentriaDrive(r), [&] { return engine->UpdateZentriaFirmware(index); },
             EventZentriaDownloaded},
            {!IsZentriaDrive(r) && r.platformType == PlatformSorvik,
             [&] { return engine->DownloadFirmware(imagenames::ConfigIdText(r), index); },
             EventFirmwareDownloaded},
            {r.hasBios, [&] { return engine->UpdateBios(index); }, EventBiosDownloaded},
        };
        for (const Update& update : wanted) {
            if (!update.applies)
                continue;
            // Drives share the step events, so the count before the request is the baseline: after
            // one earlier download, the wait is for the second.
            const int before = recorder.StepCount(update.step);
            ASSERT_EQ(update.request(), 0);
            ASSERT_TRUE(SpinUntilIdle());
            EXPECT_TRUE(recorder.WaitForStep(update.step, before + 1)) << "no image handed over";
            EXPECT_GE(engine->downloadSize, kMinimumImageBytes);
            ++updates;
        }
    }
    // The streamed text is evaluated only on failure, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    // Keeps the test from passing when the filters above skip nearly everything.
    EXPECT_GE(updates, 4) << "the demo set has firmware and BIOS updates to offer";
}

} // namespace
