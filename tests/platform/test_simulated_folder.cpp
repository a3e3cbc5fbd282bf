// Drive sets read from a folder of descriptions: good ones, and bad ones
// with errors naming the file and the field.
#include "platform/simulated/IdentifyText.h"
#include "test_simulated_fixture.h"

#include <filesystem>
#include <fstream>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

class SimulatedFolder : public ::testing::Test {
public:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("ruvadur_sim_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& bytes) {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void writeSector(const std::string& relative, const simulated::Sector& s) {
        write(relative, std::string(s.begin(), s.end()));
    }
    // A drive folder with just its IDENTIFY sector.
    void drive(const std::string& name, uint64_t sectors = 234441648) {
        writeSector(name + "/identify.bin",
                    simulated::IdentifyBuilder().model("FOLDER " + name).sectors(sectors).build());
    }
    std::unique_ptr<simulated::SimulatedBackend> load() {
        error.clear();
        return simulated::loadFromFolder(root.string(), error);
    }

    fs::path root;
    std::string error;
};

TEST_F(SimulatedFolder, OneDrivePerSubfolderInNameOrder) {
    drive("b");
    drive("a");
    drive("c");
    write("notes.txt", "not a drive");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->driveNumbers(), (std::vector<int>{0, 1, 2}));
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(simulated::ataString(set->drive(n)->description().identify, 27, 4),
                  std::string("FOLDER ") + static_cast<char>('a' + n));
}

TEST_F(SimulatedFolder, FilesAndKeysMakeTheDescription) {
    drive("disk");
    writeSector("disk/smart.bin", patternSector(9));
    writeSector("disk/diag.bin", patternSector(3));
    write("disk/drive.conf", "# a captured drive\n"
                             "number = 4\r\n"
                             "capacity=480103981056\n"
                             "port_driver=scsiport\n"
                             "bus_type=sas\n"
                             "friendly_name=Captured \xC3\x9C SCSI Disk Device\n"
                             "ata_pass_through=no\n"
                             "scsi_pass_through = yes\n"
                             "geometry_ex=0\n"
                             "system_volume=true\n"
                             "extra.platform=hx\n"
                             "\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    simulated::SimulatedDrive* d = set->drive(4);
    ASSERT_NE(d, nullptr);
    const simulated::DriveDescription& desc = d->description();
    EXPECT_EQ(desc.capacityBytes, 480103981056ull);
    EXPECT_EQ(desc.portDriver, StoragePortCodeSetSCSIport);
    EXPECT_EQ(desc.busType, BusTypeSas);
    EXPECT_EQ(desc.friendlyName, u"Captured \u00DC SCSI Disk Device");
    EXPECT_FALSE(desc.acceptsAtaPassThrough);
    EXPECT_TRUE(desc.acceptsScsiPassThrough);
    EXPECT_FALSE(desc.geometryExSupported);
    EXPECT_EQ(desc.smart, patternSector(9));
    EXPECT_EQ(desc.extra.at("platform"), "hx");
    const simulated::Sector diag = patternSector(3);
    EXPECT_EQ(desc.extra.at("diag.bin"), std::string(diag.begin(), diag.end()));

    platform::installBackend(set.get());
    HANDLE v = CreateFileA("\\\\.\\C:", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(v, INVALID_HANDLE_VALUE);
    CloseHandle(v);
    platform::installBackend(nullptr);
}

TEST_F(SimulatedFolder, CapacityComesFromTheIdentifyDataWhenNotGiven) {
    drive("a", 1000);
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->drive(0)->description().capacityBytes, 512000u);
}

TEST_F(SimulatedFolder, NumericValuesAndNoneAreAccepted) {
    drive("a");
    write("a/drive.conf", "port_driver=none\nbus_type=26\nfriendly_name=\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->drive(0)->description().portDriver, -1);
    EXPECT_EQ(set->drive(0)->description().busType, 26);
    EXPECT_FALSE(set->diskInterfaces()[0].hasFriendlyName);
}

struct BadDescription {
    const char* name;
    void (*make)(SimulatedFolder& f);
    const char* error;
};

class SimulatedFolderBad : public SimulatedFolder,
                           public ::testing::WithParamInterface<BadDescription> {};

TEST_P(SimulatedFolderBad, FailsWithAClearError) {
    GetParam().make(*this);
    auto set = load();
    EXPECT_FALSE(set);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

void conf(SimulatedFolder& f, const std::string& text);

INSTANTIATE_TEST_SUITE_P(
    Descriptions, SimulatedFolderBad,
    ::testing::Values(
        BadDescription{"ShortIdentify",
                       [](SimulatedFolder& f) { f.write("d/identify.bin", std::string(511, 'x')); },
                       "d/identify.bin: 511 bytes, expected 512"},
        BadDescription{"MissingIdentify",
                       [](SimulatedFolder& f) { f.write("d/smart.bin", std::string(512, 'x')); },
                       "d/identify.bin: missing"},
        BadDescription{"LongSmart",
                       [](SimulatedFolder& f) {
                           auto& g = f;
                           g.drive("d");
                           g.write("d/smart.bin", std::string(513, 'x'));
                       },
                       "d/smart.bin: 513 bytes, expected 512"},
        BadDescription{"CapacityNotANumber", [](SimulatedFolder& f) { conf(f, "capacity=12GB\n"); },
                       "d/drive.conf: capacity: not a number"},
        BadDescription{"NumberOutOfRange", [](SimulatedFolder& f) { conf(f, "number=1000\n"); },
                       "drive.conf: number: out of range"},
        BadDescription{"BadTruth", [](SimulatedFolder& f) { conf(f, "ata_pass_through=maybe\n"); },
                       "drive.conf: ata_pass_through: not a truth value"},
        BadDescription{"BadBusType", [](SimulatedFolder& f) { conf(f, "bus_type=firewire\n"); },
                       "drive.conf: bus_type: not a bus type"},
        BadDescription{"BadPortDriver", [](SimulatedFolder& f) { conf(f, "port_driver=-3\n"); },
                       "drive.conf: port_driver: not a port driver"},
        BadDescription{"UnknownKey", [](SimulatedFolder& f) { conf(f, "# ok\ncapcity=1\n"); },
                       "drive.conf: line 2: unknown key \"capcity\""},
        BadDescription{"NoEquals", [](SimulatedFolder& f) { conf(f, "capacity\n"); },
                       "drive.conf: line 1: no '='"},
        BadDescription{"BadUtf8", [](SimulatedFolder& f) { conf(f, "friendly_name=\xC3\n"); },
                       "drive.conf: friendly_name: not valid UTF-8"},
        BadDescription{"HugeNumber",
                       [](SimulatedFolder& f) { conf(f, "capacity=99999999999999999999999\n"); },
                       "drive.conf: capacity: not a number"},
        BadDescription{"VendorSectorNotWhole",
                       [](SimulatedFolder& f) {
                           auto& g = f;
                           g.drive("d");
                           g.write("d/diag.bin", std::string(100, 'x'));
                       },
                       "d/diag.bin: 100 bytes, expected a multiple of 512"},
        BadDescription{"NoCapacityAnywhere", [](SimulatedFolder& f) { f.drive("d", 0); },
                       "d/identify.bin: sector count"},
        BadDescription{"SameNumberTwice",
                       [](SimulatedFolder& f) {
                           auto& g = f;
                           g.drive("a");
                           g.drive("b");
                           g.write("b/drive.conf", "number=0\n");
                       },
                       "drive.conf: number: 0 is used by another drive"},
        BadDescription{"TwoSystemVolumes",
                       [](SimulatedFolder& f) {
                           auto& g = f;
                           g.drive("a");
                           g.drive("b");
                           g.write("a/drive.conf", "system_volume=1\n");
                           g.write("b/drive.conf", "system_volume=1\n");
                       },
                       "b/drive.conf: system_volume: already on a"},
        BadDescription{"EmptyFolder", [](SimulatedFolder&) {}, "no drive folders in it"}),
    [](const auto& info) { return std::string(info.param.name); });

void conf(SimulatedFolder& f, const std::string& text) {
    auto& g = f;
    g.drive("d");
    g.write("d/drive.conf", text);
}

TEST_F(SimulatedFolder, MissingFolderIsAnError) {
    auto set = simulated::loadFromFolder((root / "nothing").string(), error);
    EXPECT_FALSE(set);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(simulated::loadFromFolder("", error));
}

TEST_F(SimulatedFolder, SelectionFromTheEnvironmentUsesTheFolder) {
    drive("a");
    ::setenv("RUVADUR_DRIVES", root.string().c_str(), 1);
    std::string message;
    EXPECT_TRUE(platform::selectBackendFromEnvironment(message)) << message;
    HANDLE h =
        CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ::unsetenv("RUVADUR_DRIVES");
    platform::installBackend(nullptr);
}

} // namespace
