// The scan against simulated drive sets: an engine whose device log lies in a
// temporary directory, drives of the maker built field by field, and the
// records a scan published.
#pragma once

#include "EngineHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace scantest {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toLatin1().toStdString() << '"';
}

// The escapes yield \\.\PHYSICALDRIVE3 for 3, the same form that MakeRecord gives a record's path.
inline QString pathOf(int n) {
    return QString("\\\\.\\PHYSICALDRIVE%1").arg(n);
}

// Puts 5 into the top 4 bits, the OUI into the next 24 and the unique part into the low 36.
// "c5d6e7" with 0x0A1300021 gives 0x5C5D6E70A1300021. The masks keep an overlong part from
// spilling into its neighbour.
inline uint64_t wwnWithOui(const char* oui, uint64_t unique) {
    return (uint64_t(5) << 60) | ((std::strtoull(oui, nullptr, 16) & 0xFFFFFF) << 36) |
           (unique & 0xFFFFFFFFFull);
}

// A drive of the maker without vendor actions, reached through the ATA
// pass-through (the bus type decides).
inline simulated::DriveDescription makerDrive(int n, const std::string& model,
                                              const std::string& firmware = "SV1.10") {
    simulated::DriveDescription d;
    d.driveNumber = n;
    d.capacityBytes = 240057409536ull;
    // The sector count follows from the capacity: 240057409536 / 512 = 468862128. Serial and world
    // wide name both include n, so drives of one set stay distinguishable.
    d.identify = simulated::IdentifyBuilder()
                     .model(model)
                     .serial("KYT24A04170" + std::to_string(10000 + n))
                     .firmware(firmware)
                     .sectors(d.capacityBytes / 512)
                     .worldWideName(wwnWithOui(settings::kMakerOui, 0x000A20000ull + n))
                     .build();
    d.portDriver = -1;
    d.busType = BusTypeSata;
    return d;
}

// The same with the SCT vendor actions: a Sorvik-platform drive.
inline simulated::DriveDescription sorvikDrive(int n, const std::string& model,
                                               const std::string& configId = "1SV24A01") {
    // Starts from makerDrive, so identity and bus are the same and only the extra entries are
    // added. Of these, the caller chooses config_id; the rest are equal for all drives built here.
    simulated::DriveDescription d = makerDrive(n, model);
    d.extra["vendor"] = "sorvik";
    d.extra["config_id"] = configId;
    d.extra["vendor_word_a"] = "00021A01";
    d.extra["vendor_word_b"] = "00000240";
    d.extra["flash_id"] = "MT47F64G08KBXYA";
    return d;
}

inline simulated::DriveDescription foreignDrive(int n) {
    simulated::DriveDescription d = makerDrive(n, "Vexlo Systems SSD 256GB", "VX214A0");
    // The whole sector is rebuilt, because makerDrive has put the maker's serial and OUI into it.
    // Only the drive number depends on n: two foreign drives share serial and world wide name.
    d.identify = simulated::IdentifyBuilder()
                     .model("Vexlo Systems SSD 256GB")
                     .serial("VX25610042871")
                     .firmware("VX214A0")
                     .sectors(d.capacityBytes / 512)
                     .worldWideName(wwnWithOui("c5d6e7", 0x0A1300021ull))
                     .build();
    return d;
}

class ScanTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Installed before the engine is made. A derived fixture or test may install another set
        // later, as long as it does so before its Scan.
        platform::installBackend(&backend);
        MakeEngine();
        engine->log.SetFileName(LogPath());
        engine->log.enabled = 1;
    }
    void TearDown() override {
        // The base destroys the engine first, so the back end is still installed for as long as
        // the engine exists.
        EngineTest::TearDown();
        platform::installBackend(nullptr);
    }

    QString LogPath() const { return dir.filePath("KYTTechnology.log"); }

    // One scan on the worker, waited for.
    void Scan() {
        // The recorder counts steps over the whole test, so the wait is for the running total: the
        // third Scan waits for three EventScan steps. Waiting for one would return at once, before
        // the new scan had ended.
        engine->RequestRescan();
        ASSERT_TRUE(recorder.WaitForStep(EventScan, ++scans));
    }

    std::vector<DriveRecord> Records() {
        int count = 0;
        // The first call passes no array and learns the table's size; a negative answer means no
        // records. The second call then has exactly the room it needs and must answer 0.
        if (engine->GetDrives(nullptr, &count) < 0)
            return {};
        std::vector<DriveRecord> records(static_cast<size_t>(count));
        EXPECT_EQ(engine->GetDrives(records.data(), &count), 0);
        return records;
    }
    std::vector<int> ListedNumbers() {
        std::vector<int> numbers;
        for (const DriveRecord& r : Records())
            numbers.push_back(r.driveNumber);
        return numbers;
    }

    // Returns the text of all scans so far, since a later scan appends to the same file; a test
    // that wants one scan cuts off the earlier length. A file that can't be opened reads as empty.
    QString LogText() {
        engine->log.Close();
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll());
    }

    QTemporaryDir dir;
    // Tests that install a set of their own put this one back before theirs is destroyed, so the
    // installed pointer doesn't dangle.
    simulated::SimulatedBackend backend;
    int scans = 0;
};

} // namespace scantest
