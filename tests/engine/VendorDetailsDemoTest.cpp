// The demo drive set through the engine: its Sorvik-platform drives are
// probed, unlocked, read and reformatted, and their SMART data lands in their
// records; every demo drive's SMART sector names only attributes that its
// platform's report knows.
#include "EngineHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"

#include <QTemporaryDir>

#include <cstring>
#include <set>

using namespace enginetest;

namespace {

using Bytes = std::vector<uint8_t>;

// The attribute ids each platform's SMART report names.
const std::set<int> kSorvikReportIds = {0x01, 0x05, 0x09, 0x0C, 0x0D, 0x64, 0xAA, 0xAB, 0xAC, 0xAE,
                                        0xB1, 0xB5, 0xB6, 0xB8, 0xBB, 0xC2, 0xC3, 0xC4, 0xC6, 0xC7,
                                        0xC9, 0xCC, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xF1, 0xF2};
// This set is looked up for demo drives 3 and 4. The two lists overlap but neither contains the
// other: 0x03 is only here, 0xE6 only in the Sorvik list.
const std::set<int> kHxReportIds = {0x01, 0x03, 0x04, 0x05, 0x09, 0x0C, 0xB8, 0xC3, 0xC4,
                                    0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD,
                                    0xCE, 0xCF, 0xD0, 0xD1, 0xD3, 0xD4, 0xE8, 0xE9};

// The table starts at byte 2 and has 30 entries of 12 bytes, each led by its id. The walk ends at
// the first zero id, so an entry behind a gap is not returned. The last entry starts at 2 + 12 *
// 29 = 350, well inside a 512-byte sector.
std::vector<int> attributeIds(const uint8_t* smart) {
    std::vector<int> ids;
    for (int i = 0; i < 30 && smart[2 + 12 * i] != 0; ++i)
        ids.push_back(smart[2 + 12 * i]);
    return ids;
}

// Joins entry bytes 5 to 8, low byte first: 10 27 00 00 gives 10,000. The top byte is widened to
// unsigned before the shift, since shifting it as an int could reach the sign bit. Unlike
// attributeIds, the search passes over zero ids; an id that is absent gives 0xFFFFFFFF.
uint32_t raw32(const uint8_t* smart, int id) {
    for (int i = 0; i < 30; ++i) {
        const uint8_t* e = smart + 2 + 12 * i;
        if (e[0] == id)
            return e[5] | e[6] << 8 | e[7] << 16 | static_cast<uint32_t>(e[8]) << 24;
    }
    return 0xFFFFFFFF;
}

QString drivePath(int n) {
    return QString("\\\\.\\PHYSICALDRIVE%1").arg(n);
}

class VendorDemoTest : public LoggedEngineTest {
protected:
    // The base fixture is set up first. The engine gets a plain pointer, so the fixture keeps the
    // demo set and must hold it for as long as the engine uses it.
    void SetUp() override {
        LoggedEngineTest::SetUp();
        demo = simulated::makeDemoSet();
        StartEngineOn(demo.get());
    }

    struct Probe {
        bool sorvik = false;
        char configId[8] = {};
        uint32_t wordA = 0, wordB = 0;
        char dieSizeText[40] = {};
        int generation = 0;
    };
    // Opens and closes the drive around the query, so several drives can be probed in turn. The
    // open is checked with EXPECT because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    Probe probe(int n) {
        Probe p;
        EXPECT_EQ(engine->OpenDrive(drivePath(n)), 0);
        p.sorvik = engine->GetIsSorvik(p.configId, p.wordA, p.wordB, p.dieSizeText, p.generation);
        engine->CloseDrive();
        return p;
    }
    // Carries a probe's answers into the record that is published to the engine. The arrays are
    // copied whole, not as strings, because a config ID of eight characters has no terminating
    // NUL.
    DriveRecord recordOf(int n, const Probe& p) {
        DriveRecord r = MakeRecord(n, QString("DEMO%1").arg(n), QString("w%1").arg(n));
        r.platformType = p.sorvik ? PlatformSorvik : PlatformHx;
        r.controllerGeneration = p.generation;
        std::memcpy(r.configId, p.configId, sizeof r.configId);
        std::memcpy(r.dieSizeText, p.dieSizeText, sizeof r.dieSizeText);
        return r;
    }
    // Reads the format back from the drive itself, so it shows what a reformat really left there.
    // ReadFormat answers false on success. The alignment is word 11, low byte first: bytes 22 and
    // 23 of 01 00 give 1.
    uint16_t alignmentOnTheDrive(int n) {
        EXPECT_EQ(engine->OpenDrive(drivePath(n)), 0);
        uint8_t format[512] = {};
        EXPECT_FALSE(engine->ReadFormat(format));
        engine->CloseDrive();
        return static_cast<uint16_t>(format[22] | format[23] << 8);
    }

    std::unique_ptr<simulated::SimulatedBackend> demo;
};

struct DemoProbeCase {
    int drive;
    bool sorvik;
    const char* configId;
    int generation;
    const char* dieSizeText;
};

class VendorDemoProbeTest : public VendorDemoTest,
                            public ::testing::WithParamInterface<DemoProbeCase> {};

TEST_P(VendorDemoProbeTest, ProbeOfTheDemoDrive) {
    const DemoProbeCase c = GetParam();
    const Probe p = probe(c.drive);
    EXPECT_EQ(p.sorvik, c.sorvik);
    // IDs such as "1SV12A03" fill all eight bytes, so the length is bounded by strnlen instead of
    // relying on a NUL.
    EXPECT_EQ(std::string(p.configId, strnlen(p.configId, 8)), c.configId);
    EXPECT_EQ(p.generation, c.generation);
    EXPECT_STREQ(p.dieSizeText, c.dieSizeText);
    EXPECT_EQ(demo->drive(c.drive)->vendorUnlocked(), c.sorvik);
}

INSTANTIATE_TEST_SUITE_P(Drives, VendorDemoProbeTest,
                         ::testing::Values(DemoProbeCase{1, true, "1SV12A03", 1, "Die Size: 64Gb"},
                                           DemoProbeCase{2, true, "2SV24A01", 2, "Die Size: 32Gb"},
                                           // No vendor actions: the die size comes from the last
                                           // sector read, which names no flash part.
                                           DemoProbeCase{3, false, "", 1, "Flash: UNKNOWN"},
                                           DemoProbeCase{4, false, "", 1, "Flash: UNKNOWN"},
                                           DemoProbeCase{5, false, "", 1, "Flash: UNKNOWN"}));

// Both drives are probed before the records are published and the engine is started, because the
// records need the probe's platform and generation.
TEST_F(VendorDemoTest, SorvikDrivesAreReadAndReformattedThroughTheRequests) {
    const Probe p1 = probe(1);
    const Probe p2 = probe(2);
    ASSERT_TRUE(p1.sorvik && p2.sorvik);
    Publish({recordOf(1, p1), recordOf(2, p2)});
    ASSERT_EQ(engine->Start(), 0);

    for (int index : {0, 1}) {
        const int n = index + 1;
        ASSERT_EQ(engine->RequestReadSmart(index), 0);
        ASSERT_TRUE(recorder.WaitForStep(EventReadSmart, index + 1));
        const uint8_t* smart = engine->GetSmartData(index);
        ASSERT_NE(smart, nullptr) << n;
        EXPECT_EQ(smartControllerGeneration, n) << "drive n is generation n";
        // The whole sector is compared, so a shifted or partly filled buffer fails as well.
        EXPECT_EQ(Bytes(smart, smart + 512), Bytes(demo->drive(n)->description().smart.begin(),
                                                   demo->drive(n)->description().smart.end()));

        // The request asks for alignment 1. Waiting for the format step comes before the
        // read-back, which opens the same drive from the test.
        ASSERT_EQ(engine->RequestFormat(index, 1), 0);
        ASSERT_TRUE(recorder.WaitForStep(EventFormat, index + 1));
        EXPECT_EQ(alignmentOnTheDrive(n), 1) << n;
    }
    EXPECT_EQ(recorder.Codes(),
              (std::vector<int>{StatusSmartDataReady, StatusFormatStarted, StatusFormatComplete,
                                StatusSmartDataReady, StatusFormatStarted, StatusFormatComplete}));
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(VendorDemoTest, EveryDemoSmartSectorNamesItsReportsAttributes) {
    struct Expected {
        int drive;
        const std::set<int>* ids;
    };
    for (const Expected& e : {Expected{1, &kSorvikReportIds}, Expected{2, &kSorvikReportIds},
                              Expected{3, &kHxReportIds}, Expected{4, &kHxReportIds}}) {
        const uint8_t* smart = demo->drive(e.drive)->description().smart.data();
        const std::vector<int> ids = attributeIds(smart);
        // The minimum count keeps the loop below meaningful: with an empty id list it would check
        // nothing and pass.
        EXPECT_GE(ids.size(), 20u) << e.drive;
        for (int id : ids)
            EXPECT_EQ(e.ids->count(id), 1u) << "drive " << e.drive << " id " << id;
        // Power-on hours differ from drive to drive.
        EXPECT_GT(raw32(smart, 0x09), 0u) << e.drive;
    }
    EXPECT_NE(raw32(demo->drive(1)->description().smart.data(), 0x09),
              raw32(demo->drive(2)->description().smart.data(), 0x09));
}

} // namespace
