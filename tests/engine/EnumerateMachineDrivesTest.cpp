// The scan over the machine's own drives, the Linux back end on a fake tree
// with fake system calls: the device log says why drives cannot be opened on
// the scan that met it, and stops saying so once they open.
#include "EngineHarness.h"

#include "engine/WorkerEvent.h"
#include "tests/platform/test_linux_fixture.h"

#include <QFile>

#include <memory>

namespace {

const QString kNodeDenied = QStringLiteral("A drive could not be opened: read and write access "
                                           "to its /dev/sd* node is denied");
const QString kNoRawIo = QStringLiteral("No drive can be opened: commands to the drives need root");
// Every capability but CAP_SYS_RAWIO (bit 17).
constexpr char kAllButRawIo[] = "000001fffffdffff";

class MachineScanTest : public enginetest::LoggedEngineTest {
protected:
    MachineScanTest() : tree(linuxtest::uniqueTreeRoot()) {}

    void TearDown() override {
        LoggedEngineTest::TearDown();
        machine.reset();
        std::error_code ec;
        linuxtest::fs::remove_all(tree.root(), ec);
    }

    void AddSataDisk(const std::string& name, int port) {
        linuxtest::DiskLayout d;
        d.name = name;
        d.hostPath = linuxtest::sataPath(port);
        tree.addDisk(d);
    }

    void Start() {
        machine = std::make_unique<linuxdrives::LinuxBackend>(tree.root().string(), fake.calls());
        StartEngineOn(machine.get());
    }

    // One scan on the worker; the lines it added to the device log.
    QStringList ScanLines() {
        engine->RequestRescan();
        EXPECT_TRUE(recorder.WaitForStep(EventScan, ++scans));
        engine->log.Close();
        QFile file(dir.filePath("KYTTechnology.log"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        const QString added = text.mid(logRead);
        logRead = text.size();
        return added.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    static int LineStarting(const QStringList& lines, const QString& start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    }

    linuxtest::FakeSystem fake;
    linuxtest::FakeTree tree;
    std::unique_ptr<linuxdrives::LinuxBackend> machine;
    int scans = 0;
    qsizetype logRead = 0;
};

TEST_F(MachineScanTest, TheFirstScanThatMeetsARefusedNodeSaysSo) {
    AddSataDisk("sda", 1);
    fake.openErrno[O_RDWR] = EACCES;
    fake.openErrno[O_RDONLY] = EACCES;
    Start();
    const QStringList first = ScanLines();
    ASSERT_FALSE(fake.opens.empty()) << "the scan tried the node";
    const int told = LineStarting(first, kNodeDenied);
    ASSERT_GE(told, 0) << first.join('\n').toStdString();
    EXPECT_EQ(first.count(first[told]), 1);
    // After the drive map, before the scan's end.
    const int map = LineStarting(first, QStringLiteral("\\\\.\\PHYSICALDRIVE0 = "));
    ASSERT_GE(map, 0);
    EXPECT_GT(told, map);
    EXPECT_LT(told, LineStarting(first, QStringLiteral("Enumeration: Complete")));

    // Each scan that meets the refusal says it once; once the node opens, the
    // next scan no longer does.
    EXPECT_EQ(ScanLines().filter(kNodeDenied).size(), 1);
    fake.openErrno.clear();
    EXPECT_EQ(ScanLines().filter(kNodeDenied).size(), 0);
}

TEST_F(MachineScanTest, WithoutRawIoTheFirstScanSaysWhy) {
    AddSataDisk("sda", 1);
    tree.setCapabilities(kAllButRawIo);
    Start();
    const QStringList first = ScanLines();
    EXPECT_TRUE(fake.opens.empty());
    EXPECT_EQ(first.filter(kNoRawIo).size(), 1) << first.join('\n').toStdString();
    EXPECT_EQ(first.filter(kNodeDenied).size(), 0);
}

TEST_F(MachineScanTest, NodesThatOpenGiveNoAccessLine) {
    AddSataDisk("sda", 1);
    Start();
    const QStringList first = ScanLines();
    EXPECT_FALSE(fake.opens.empty());
    EXPECT_EQ(first.filter(kNoRawIo).size(), 0);
    EXPECT_EQ(first.filter(kNodeDenied).size(), 0);
}

} // namespace
