// Drive sets read from a folder of descriptions: good ones, and bad ones
// with errors naming the file and the field.
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/TextExcerpt.h"
#include "test_simulated_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Each test builds a folder under root with helpers such as write, link and drive, reads it with
// load or a loader of its own, and looks at the set or the error text. The members are public
// because the rows of the tables below are plain functions that are handed the fixture and build
// with it.
class SimulatedFolder : public ::testing::Test {
public:
    void SetUp() override {
        // A parameterised test's name holds a '/': one folder per test, all of
        // which TearDown removes.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process number keeps runs side by side apart, and the test name keeps the tests of
        // one run apart.
        root =
            fs::temp_directory_path() / ("ruvadur_sim_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& bytes) {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end
        // of the statement, so the file is complete before load reads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A symbolic link at relative that points at target (as written).
    void link(const std::string& relative, const std::string& target) {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // A relative target is resolved from the folder the link stands in, so "id.sector" in
        // d/identify.bin means d/id.sector. The ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0) << p;
    }
    void fifo(const std::string& relative) {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader
        // that opens before it looks at the file type would hang instead of failing.
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    }
    void folder(const std::string& relative) { fs::create_directories(root / relative); }
    void writeSector(const std::string& relative, const simulated::Sector& s) {
        write(relative, std::string(s.begin(), s.end()));
    }
    // A drive folder with just its IDENTIFY sector.
    void drive(const std::string& name, uint64_t sectors = 234441648) {
        // The model carries the folder's name, which lets a test tell which folder became which
        // drive number.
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
    // Created out of name order, so numbers given in order of creation would not match the models
    // below. The plain file beside the folders must not take a number.
    drive("b");
    drive("a");
    drive("c");
    write("notes.txt", "not a drive");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->driveNumbers(), (std::vector<int>{0, 1, 2}));
    // The model starts at IDENTIFY word 27 with two characters to a word: 4 words are the 8
    // characters of "FOLDER a".
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(simulated::ataString(set->drive(n)->description().identify, 27, 4),
                  std::string("FOLDER ") + static_cast<char>('a' + n));
}

TEST_F(SimulatedFolder, FilesAndKeysMakeTheDescription) {
    drive("disk");
    writeSector("disk/smart.bin", patternSector(9));
    writeSector("disk/diag.bin", patternSector(3));
    // The text mixes what the reader has to cope with: a comment, a CRLF ending, spaces round '=',
    // several spellings of a truth value (no, yes, 0, true), UTF-8 in a value and an empty line.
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
    // number = 4 decides the place; without it the only folder would be drive 0.
    simulated::SimulatedDrive* d = set->drive(4);
    ASSERT_NE(d, nullptr);
    const simulated::DriveDescription& desc = d->description();
    // The given capacity wins over the IDENTIFY data, whose 234441648 sectors would make
    // 120034123776 bytes.
    EXPECT_EQ(desc.capacityBytes, 480103981056ull);
    EXPECT_EQ(desc.portDriver, StoragePortCodeSetSCSIport);
    EXPECT_EQ(desc.busType, BusTypeSas);
    EXPECT_EQ(desc.friendlyName, u"Captured \u00DC SCSI Disk Device");
    EXPECT_FALSE(desc.acceptsAtaPassThrough);
    EXPECT_TRUE(desc.acceptsScsiPassThrough);
    EXPECT_FALSE(desc.geometryExSupported);
    EXPECT_EQ(desc.smart, patternSector(9));
    // The prefix "extra." is dropped from the key. A vendor sector is kept under its file name,
    // zero bytes included.
    EXPECT_EQ(desc.extra.at("platform"), "hx");
    const simulated::Sector diag = patternSector(3);
    EXPECT_EQ(desc.extra.at("diag.bin"), std::string(diag.begin(), diag.end()));

    // system_volume=true is expected to make C: open. CreateFileA goes to the installed back end,
    // and since this fixture's TearDown does not take it out, the test has to do so before set
    // destroys it.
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
    // The drive has no drive.conf, so the size is 1000 sectors * 512 = 512000 bytes.
    EXPECT_EQ(set->drive(0)->description().capacityBytes, 512000u);
}

TEST_F(SimulatedFolder, NumericValuesAndNoneAreAccepted) {
    drive("a");
    // A bus type may be a bare number as well as a name, "none" for the port driver is stored as
    // -1, and a name key with nothing after '=' leaves the disk interface without a friendly name.
    write("a/drive.conf", "port_driver=none\nbus_type=26\nfriendly_name=\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->drive(0)->description().portDriver, -1);
    EXPECT_EQ(set->drive(0)->description().busType, 26);
    EXPECT_FALSE(set->diskInterfaces()[0].hasFriendlyName);
}

struct BadDescription {
    const char* name;
    // A plain function pointer: the lambdas in the tables capture nothing and so convert to it. It
    // only builds the folder; the test itself calls load.
    void (*make)(SimulatedFolder& f);
    const char* error;
    const char* why = ""; // a second part of the message, after a quoted excerpt
};

class SimulatedFolderBad : public SimulatedFolder,
                           public ::testing::WithParamInterface<BadDescription> {};

TEST_P(SimulatedFolderBad, FailsWithAClearError) {
    // The folder is built first, in the empty root from SetUp, and must then fail as a whole: no
    // set, even if some of its drives are good. The texts are looked for anywhere in the message,
    // so a row may leave out the front of the path.
    GetParam().make(*this);
    auto set = load();
    EXPECT_FALSE(set);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
    // One short, printable line, whatever the files held.
    EXPECT_LT(error.size(), 240u) << error;
    // The cast makes bytes from 80h up compare as 128 to 255 even where char is signed. A line
    // feed, 0Ah, falls under the lower bound, so passing also means a single line.
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    })) << error;
}

void conf(SimulatedFolder& f, const std::string& text);

// The last argument names each test after its row, so names have to be unique within a table and
// made of letters and digits. The fixed-size files sit one byte off the limit, 511 and 513 against
// 512.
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
                           // A vendor sector file may hold several sectors but no part of one: 100
                           // is no multiple of 512.
                           g.write("d/diag.bin", std::string(100, 'x'));
                       },
                       "d/diag.bin: 100 bytes, expected a multiple of 512"},
        BadDescription{"NoCapacityAnywhere", [](SimulatedFolder& f) { f.drive("d", 0); },
                       "d/identify.bin: sector count"},
        BadDescription{"SameNumberTwice",
                       [](SimulatedFolder& f) {
                           auto& g = f;
                           // a gives no number and takes its place, 0, so the clash is between a
                           // number that was given and one that was worked out.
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
                           // Folders are read in name order, so a has the system volume already
                           // and the error falls on b.
                           g.write("a/drive.conf", "system_volume=1\n");
                           g.write("b/drive.conf", "system_volume=1\n");
                       },
                       "b/drive.conf: system_volume: already on a"},
        BadDescription{"EmptyFolder", [](SimulatedFolder&) {}, "no drive folders in it"}),
    [](const auto& info) { return std::string(info.param.name); });

void conf(SimulatedFolder& f, const std::string& text) {
    auto& g = f;
    // A good IDENTIFY sector comes first, so that the text of drive.conf is the only thing left to
    // fail.
    g.drive("d");
    g.write("d/drive.conf", text);
}

// One over the limit: 2047 characters and the terminator are 2048 * 2 = 4096 bytes, the whole name
// buffer.
const std::string kLongName(2048, 'n');
const std::string kLongLine(60000, 'x');

// What stands by a file's name but cannot be used is told from a missing
// file, for the required IDENTIFY sector and the optional files alike.
INSTANTIATE_TEST_SUITE_P(
    UnusableFiles, SimulatedFolderBad,
    ::testing::Values(
        BadDescription{"DanglingConf",
                       [](SimulatedFolder& f) {
                           // With a good IDENTIFY sector in place, a dangling drive.conf must not
                           // pass for an absent one, which would be fine and load with the
                           // defaults.
                           f.drive("d");
                           f.link("d/drive.conf", "gone.conf");
                       },
                       "d/drive.conf: a link that leads nowhere"},
        BadDescription{"LoopingConf",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           // The target is resolved inside d, so the link points at itself.
                           f.link("d/drive.conf", "drive.conf");
                       },
                       "d/drive.conf: a link that loops"},
        BadDescription{"DanglingSmart",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           f.link("d/smart.bin", "gone.bin");
                       },
                       "d/smart.bin: a link that leads nowhere"},
        BadDescription{"LoopingSmart",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           f.link("d/smart.bin", "other.lnk");
                           f.link("d/other.lnk", "smart.bin");
                       },
                       "d/smart.bin: a link that loops"},
        BadDescription{"FifoIdentify", [](SimulatedFolder& f) { f.fifo("d/identify.bin"); },
                       "d/identify.bin: not a regular file (a FIFO)"},
        BadDescription{"FolderIdentify", [](SimulatedFolder& f) { f.folder("d/identify.bin"); },
                       "d/identify.bin: not a regular file (a folder)"},
        BadDescription{"DevZeroIdentify",
                       [](SimulatedFolder& f) { f.link("d/identify.bin", "/dev/zero"); },
                       "d/identify.bin: not a regular file (a character device)"},
        BadDescription{"DanglingIdentify",
                       [](SimulatedFolder& f) { f.link("d/identify.bin", "nowhere.bin"); },
                       "d/identify.bin: a link that leads nowhere"},
        BadDescription{"FifoConf",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           f.fifo("d/drive.conf");
                       },
                       "d/drive.conf: not a regular file (a FIFO)"},
        BadDescription{"FifoVendorSector",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           f.fifo("d/diag.bin");
                       },
                       "d/diag.bin: not a regular file (a FIFO)"},
        BadDescription{"DanglingVendorSector",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           f.link("d/diag.bin", "gone.bin");
                       },
                       "d/diag.bin: a link that leads nowhere"}),
    [](const auto& info) { return std::string(info.param.name); });

// Vendor facts the drive's own reader refuses, named by the file or the
// drive.conf key they came from.
INSTANTIATE_TEST_SUITE_P(
    VendorFacts, SimulatedFolderBad,
    ::testing::Values(
        BadDescription{"FormatSectorTwiceTooLong",
                       [](SimulatedFolder& f) {
                           f.drive("d");
                           // 1024 is a multiple of 512, which is enough for a file like diag.bin;
                           // format.bin has to be exactly one sector.
                           f.write("d/format.bin", std::string(1024, '\x11'));
                       },
                       "d/format.bin: 1024 bytes, expected 512"},
        BadDescription{
            "LongFlashId",
            [](SimulatedFolder& f) { conf(f, "extra.flash_id=" + std::string(81, 'M') + "\n"); },
            "d/drive.conf: extra.flash_id: \"MMMM", "has 81 characters, more than 80"},
        BadDescription{"VendorWordNotHex",
                       [](SimulatedFolder& f) { conf(f, "extra.vendor_word_a=zz\n"); },
                       "d/drive.conf: extra.vendor_word_a: \"zz\" is not 1 to 8 hex digits"},
        BadDescription{
            "LongConfigId", [](SimulatedFolder& f) { conf(f, "extra.config_id=123456789\n"); },
            "d/drive.conf: extra.config_id: \"123456789\" has 9 characters, more than 8"},
        BadDescription{"TooManyBusyPolls",
                       [](SimulatedFolder& f) { conf(f, "extra.sct_busy_polls=1000001\n"); },
                       "d/drive.conf: extra.sct_busy_polls: \"1000001\" is not a number of 0 to "
                       "1000000"},
        BadDescription{"ShortSignature",
                       [](SimulatedFolder& f) { conf(f, "extra.vendor_signature=00\n"); },
                       "d/drive.conf: extra.vendor_signature: \"00\" is not 32 hex digits"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values the drive cannot carry, and bytes that must not reach a message whole.
INSTANTIATE_TEST_SUITE_P(
    Limits, SimulatedFolderBad,
    ::testing::Values(
        BadDescription{"FriendlyNameOverTheBuffer",
                       [](SimulatedFolder& f) { conf(f, "friendly_name=" + kLongName + "\n"); },
                       "d/drive.conf: friendly_name: 2048 UTF-16 characters, more than the 2047"},
        // Four UTF-8 bytes, two UTF-16 characters each: 1024 of them fill 2048.
        BadDescription{"FriendlyNameCountedInUtf16",
                       [](SimulatedFolder& f) {
                           std::string name;
                           // 1024 characters would pass a limit of 2047 if whole characters were
                           // counted, and counting bytes would report 4096. Only UTF-16 units give
                           // the 2048 in the message.
                           for (int i = 0; i < 1024; ++i)
                               name += "\xF0\x9F\x98\x80";
                           conf(f, "friendly_name=" + name + "\n");
                       },
                       "d/drive.conf: friendly_name: 2048 UTF-16 characters"},
        BadDescription{"NumberPastTheScan", [](SimulatedFolder& f) { conf(f, "number=15\n"); },
                       "d/drive.conf: number: out of range (0-14"},
        BadDescription{"InterfaceOnlyNumberTooLarge",
                       [](SimulatedFolder& f) { conf(f, "physical_drive=no\nnumber=1000000\n"); },
                       "d/drive.conf: number: out of range"},
        BadDescription{
            "NothingOpensTheDrive",
            [](SimulatedFolder& f) { conf(f, "physical_drive=no\ndisk_interface=no\n"); },
            "d/drive.conf: physical_drive: no, and disk_interface: no"},
        BadDescription{"SixteenthDriveWithoutANumber",
                       [](SimulatedFolder& f) {
                           // a to p are 16 folders. The places count from 0, so p would be number
                           // 15, one past the last allowed number, 14; the message counts it as
                           // drive 16.
                           for (char c = 'a'; c <= 'p'; ++c)
                               f.drive(std::string(1, c));
                       },
                       "p/drive.conf: number: none given, and as drive 16 of the folder the drive "
                       "would be PHYSICALDRIVE15"},
        BadDescription{"LongLineWithoutEquals", [](SimulatedFolder& f) { conf(f, kLongLine); },
                       "d/drive.conf: line 1: no '=' in \"xxxxxxxx", "\"..."},
        BadDescription{"NulInALine",
                       [](SimulatedFolder& f) { conf(f, std::string("capa\0city\n", 10)); },
                       "d/drive.conf: line 1: no '=' in \"capa\\x00city\""},
        BadDescription{"NulInAnUnknownKey",
                       [](SimulatedFolder& f) { conf(f, std::string("a\0b=1\n", 6)); },
                       "d/drive.conf: line 1: unknown key \"a\\x00b\""},
        BadDescription{
            "LongVendorValue",
            [](SimulatedFolder& f) { conf(f, "extra.vendor_word_b=" + kLongLine + "\n"); },
            "d/drive.conf: extra.vendor_word_b: \"xxxx", "\"... is not 1 to 8 hex digits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatedFolder, ALinkToARegularFileIsFollowed) {
    writeSector("d/id.sector", simulated::IdentifyBuilder().model("LINKED").sectors(8).build());
    link("d/identify.bin", "id.sector");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(simulated::ataString(set->drive(0)->description().identify, 27, 3), "LINKED");
}

TEST_F(SimulatedFolder, VendorFactsAtTheirLimitsLoad) {
    // These are the neighbours of refused values in the tables above: 80 characters against 81, 8
    // against 9, 1000000 against 1000001, one sector against two. If a limit moves, both places
    // need the change.
    drive("d");
    write("d/format.bin", std::string(512, '\x22'));
    write("d/drive.conf", "extra.vendor=sorvik\n"
                          "extra.flash_id=" +
                              std::string(80, 'M') +
                              "\n"
                              "extra.config_id=12345678\n"
                              "extra.vendor_word_a=FFFFFFFF\n"
                              "extra.sct_busy_polls=1000000\n"
                              "extra.vendor_signature=00112233445566778899aabbccddeeff\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->drive(0)->description().extra.at("format.bin"), std::string(512, '\x22'));
}

TEST_F(SimulatedFolder, FifteenDrivesWithoutNumbersLoad) {
    // a to o take the numbers 0 to 14, the whole range for drives with a physical path. One more
    // folder fails, as SixteenthDriveWithoutANumber shows.
    for (char c = 'a'; c <= 'o'; ++c)
        drive(std::string(1, c));
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->driveNumbers().size(), 15u);
    EXPECT_EQ(set->driveNumbers().back(), 14);
}

// The longest name that loads is read whole into the transport check's
// 4096-byte buffer.
TEST_F(SimulatedFolder, TheLongestFriendlyNameFitsTheNameBuffer) {
    drive("d");
    write("d/drive.conf", "friendly_name=" + std::string(2047, 'n') + "\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    platform::installBackend(set.get());
    // The chain goes from the class list to the first interface, from there to its
    // SP_DEVINFO_DATA, and with that to the name property. Each structure needs its cbSize set
    // before the call that fills it.
    HDEVINFO list = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_DISK, 0, &data));
    // 64 DWORDs are the 256 bytes passed below; DWORD elements also give the structure's cbSize
    // field its alignment.
    std::vector<DWORD> detail(64, 0);
    auto* d = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(detail.data());
    d->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(list, &data, d, 256, nullptr, &info));
    std::vector<BYTE> name(4096, 0);
    DWORD required = 0;
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyW(list, &info, SPDRP_FRIENDLYNAME, nullptr,
                                                  name.data(), 4096, &required));
    EXPECT_EQ(required, 4096u);
    // The list is released while the back end it came from is still installed, and the back end is
    // taken out before set goes.
    SetupDiDestroyDeviceInfoList(list);
    platform::installBackend(nullptr);
}

// A disk past the drive numbers the scan opens is described as one that
// only its disk interface shows.
TEST_F(SimulatedFolder, ADriveWithoutAPhysicalPathShowsOnlyItsInterface) {
    drive("a");
    drive("b");
    // Number 20 is allowed because of physical_drive=no; with a physical path, 15 is already out
    // of range. a keeps its place, 0.
    write("b/drive.conf", "physical_drive=no\nnumber=20\n");
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->driveNumbers(), (std::vector<int>{0, 20}));
    DWORD openError = 0;
    // The number exists in the set but the path does not, so the open fails as for a missing disk.
    // These calls go to the set directly, and no back end has to be installed.
    EXPECT_FALSE(set->open("\\\\.\\PHYSICALDRIVE20", GENERIC_READ, openError));
    EXPECT_EQ(openError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(set->diskInterfaces().size(), 2u);
    // The interface path still opens the disk, and the device behind it reports number 20. The
    // request needs only the code and an output buffer, as this control code takes no input.
    auto device =
        set->open(simulated::SimulatedBackend::diskInterfacePath(20), GENERIC_READ, openError);
    ASSERT_TRUE(device);
    STORAGE_DEVICE_NUMBER number{};
    platform::IoRequest request;
    request.code = IOCTL_STORAGE_GET_DEVICE_NUMBER;
    request.out = reinterpret_cast<uint8_t*>(&number);
    request.outSize = sizeof number;
    ASSERT_TRUE(device->control(request, openError));
    EXPECT_EQ(number.DeviceNumber, 20u);
}

// Past the fifteenth place a folder's disks need physical_drive=no, and then
// take their place as their number.
TEST_F(SimulatedFolder, DrivesWithoutAPhysicalPathTakeTheirPlaceAsNumber) {
    for (char c = 'a'; c <= 'q'; ++c) {
        drive(std::string(1, c));
        // p and q, at places 15 and 16, are past the range for physical paths. The key lifts that
        // limit, and without a number key they still take their places, so q is drive 16.
        if (c > 'o')
            write(std::string(1, c) + "/drive.conf", "physical_drive=no\n");
    }
    auto set = load();
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->driveNumbers().size(), 17u);
    EXPECT_FALSE(set->drive(16)->description().hasPhysicalDrivePath);
}

// The program's own way in: a bad drive is left out with its error, the
// others load.
TEST_F(SimulatedFolder, ABadDriveIsLeftOutAndTheOthersLoad) {
    drive("a");
    fifo("b/identify.bin");
    drive("c");
    write("c/drive.conf", "extra.config_id=123456789\n");
    drive("d");
    std::vector<std::string> errors;
    // Unlike load, this gives back the good drives and a list of errors, here one for each drive
    // left out.
    auto set = simulated::loadGoodDrivesFromFolder(root.string(), errors);
    ASSERT_TRUE(set);
    // The bad folders keep their places: b and c would be 1 and 2, so d stays 3 and does not move
    // up.
    EXPECT_EQ(set->driveNumbers(), (std::vector<int>{0, 3}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "b/identify.bin: not a regular file (a FIFO)");
    EXPECT_EQ(errors[1], "c/drive.conf: extra.config_id: \"123456789\" has 9 characters, more "
                         "than 8");
}

// The internet check of a folder's machine: online with a file "online"
// beside the drive folders (its content is not read, and a link to a file
// counts), offline without it.
struct OnlineCase {
    const char* name;
    void (*make)(SimulatedFolder& f);
    bool online;
};

const OnlineCase kOnlineCases[] = {
    {"NoFile", [](SimulatedFolder&) {}, false},
    {"EmptyFile", [](SimulatedFolder& f) { f.write("online", ""); }, true},
    {"FileWithText", [](SimulatedFolder& f) { f.write("online", "no\n"); }, true},
    {"LinkToAFile",
     [](SimulatedFolder& f) {
         f.write("notes.txt", "");
         f.link("online", "notes.txt");
     },
     true},
    {"OtherNameOnly", [](SimulatedFolder& f) { f.write("offline", ""); }, false},
    {"InADriveFolder", [](SimulatedFolder& f) { f.write("a/online", ""); }, false},
};

TEST_F(SimulatedFolder, AFileOnlineBesideTheDrivesMakesTheMachineOnline) {
    for (const OnlineCase& c : kOnlineCases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each pass clears the folder itself; drive then
        // makes root again along with a.
        fs::remove_all(root);
        drive("a");
        c.make(*this);
        auto set = load();
        ASSERT_TRUE(set) << error;
        platform::installBackend(set.get());
        // A start value that is neither expected result, so a call that leaves flags alone is
        // noticed.
        DWORD flags = 0xFFFF;
        EXPECT_EQ(InternetGetConnectedState(&flags, 0) != FALSE, c.online);
        EXPECT_EQ(flags, c.online ? INTERNET_CONNECTION_LAN : 0u);
        platform::installBackend(nullptr);
    }
}

// Something named "online" that is no file: an error naming it; the
// program's own way in still loads the drives, offline.
TEST_F(SimulatedFolder, AnOnlineThatIsNoFileIsAnError) {
    drive("a");
    fifo("online");
    // load gives up on the whole folder although drive a is good. The second call loads a and
    // reports the same text as its one error.
    EXPECT_FALSE(load());
    EXPECT_EQ(error, "online: not a regular file (a FIFO)");
    std::vector<std::string> errors;
    auto set = simulated::loadGoodDrivesFromFolder(root.string(), errors);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->driveNumbers(), std::vector<int>{0});
    EXPECT_EQ(errors, std::vector<std::string>{"online: not a regular file (a FIFO)"});
    EXPECT_FALSE(set->internetConnected());
}

struct ExcerptCase {
    std::string bytes;
    std::string quote;
};

TEST(TextExcerpt, QuotesAShortPrintableExcerpt) {
    // A quote and a backslash are escaped like unprintable bytes, as \x and two upper-case hex
    // digits, so a plain quote can only be an end of the excerpt. 32 characters are shown whole;
    // at 33 the text is cut to 32 and the dots follow the closing quote. The zero byte needs a
    // string built with its length.
    const ExcerptCase cases[] = {
        {"", "\"\""},
        {"abc 123", "\"abc 123\""},
        {"say \"hi\" \\", "\"say \\x22hi\\x22 \\x5C\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {"\xC3\x9C\n\x7F", "\"\\xC3\\x9C\\x0A\\x7F\""},
        {std::string(32, 'x'), "\"" + std::string(32, 'x') + "\""},
        {std::string(33, 'x'), "\"" + std::string(32, 'x') + "\"..."},
        {std::string(60000, 'x'), "\"" + std::string(32, 'x') + "\"..."},
    };
    for (const ExcerptCase& c : cases)
        EXPECT_EQ(simulated::quotedExcerpt(c.bytes), c.quote) << c.bytes.substr(0, 40);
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
    // This reads RUVADUR_DRIVES and installs the back end itself, which is why CreateFileA works
    // right after it without installBackend.
    EXPECT_TRUE(platform::selectBackendFromEnvironment(message)) << message;
    HANDLE h =
        CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ::unsetenv("RUVADUR_DRIVES");
    // The variable and the installed back end belong to the whole process, so both are undone for
    // the tests that follow.
    platform::installBackend(nullptr);
}

} // namespace
