// The machine's-own-drives back end on the kernels Debian 12 offers (the one
// it installs, 6.1, and the newer 6.12, which writes sense in SAT's layout):
// one QEMU guest per kernel and controller (AHCI, the PIIX IDE of ata_piix;
// virtio-scsi on one kernel), booted by scripts/linux-guest-scan, runs
// hdparm -I, smartctl -a and then the engine's scan (the guest-scan program)
// over its disks. Here, on the host, the scan's records and device log are
// judged against what hdparm and smartctl read in the same guest, and
// against the scan of simulated drives with the IDENTIFY data the guest's
// disks gave. On AHCI and PIIX the foreign disk is slower than a second, and
// a read with a time-out of one second must fail through the back end.
//
// Needs qemu-system-x86_64 and the kernels scripts/setup unpacks into
// build-guest/; without them the tests are skipped, and fail when CI is set.
#include "../engine/EnumerateDrivesHarness.h"

#include "settings/Settings.h"

#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

using namespace scantest;

namespace {

namespace fs = std::filesystem;

struct GuestDisk {
    std::string model;
    std::string serial;
    std::string firmware;
    uint64_t wwn;
    int latencyMs = 0; // every read takes this long; 0: at once
};

// A kernel by the meta package that names it, and how its release begins.
struct GuestKernel {
    const char* metaPackage;
    const char* releasePrefix;
    const char* name;
};
void PrintTo(const GuestKernel& kernel, std::ostream* os) {
    *os << kernel.metaPackage;
}
const GuestKernel kInstalledKernel{"linux-image-amd64", "6.1.0-", "Linux6_1"};
const GuestKernel kNewerKernel{"linux-image-6.12-amd64", "6.12.", "Linux6_12"};

// A drive of the maker's identity and a supported family, a foreign drive,
// and a drive of the maker's identity whose model names no family. The
// foreign disk is the slow one: the scan sends it only IDENTIFY, which QEMU
// answers without the disk's latency, so the time-out case, sent last,
// changes nothing the other checks see.
const GuestDisk kMakerDisk{"KYT TAVO SSD 240GB", "KYT24A0417010001", "SV1.10",
                           wwnWithOui(settings::kMakerOui, 0x000A20001ull)};
const GuestDisk kForeignDisk{"Vexlo Systems SSD 256GB", "VX25610042871", "VX214A0",
                             wwnWithOui("c5d6e7", 0x0A1300021ull), 3000};
const GuestDisk kUnsupportedDisk{"KYT QEMU SSD 240GB", "KYT24A0417010003", "SV1.10",
                                 wwnWithOui(settings::kMakerOui, 0x000A20003ull)};
constexpr char kScsiDiskSerial[] = "QM00001SCSI";
constexpr uint64_t kDiskBytes = 240057409536ull; // the size the script gives every disk
constexpr uint32_t kAtaFrameHeader = sizeof(ATA_PASS_THROUGH_EX);

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool onPath(const std::string& program) {
    std::stringstream path(environment("PATH"));
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

fs::path guestCache() {
    const std::string cache = environment("RUVADUR_GUEST_CACHE");
    return cache.empty() ? fs::path(RUVADUR_SOURCE_DIR) / "build-guest" : fs::path(cache);
}

// scripts/guest-kernel links each meta package's name to its kernel.
bool kernelUnpacked(const GuestKernel& kernel) {
    std::error_code ec;
    return fs::exists(guestCache() / "kernel" / kernel.metaPackage / ".unpacked", ec);
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> fileBytes(const fs::path& file) {
    const std::string text = fileText(file);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The text after `label` on the first line that holds it, trimmed.
std::string fieldOf(const std::string& report, const std::string& label) {
    for (const std::string& line : linesOf(report)) {
        const size_t at = line.find(label);
        if (at != std::string::npos)
            return trim(line.substr(at + label.size()));
    }
    return "";
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, separator);)
        parts.push_back(part);
    return parts;
}

// One line of records.txt.
struct GuestRecord {
    int number = -1;
    std::string model, serial, firmware, wwnText, capacityText, oui;
    int transport = 0, platform = 0;
};

std::vector<GuestRecord> recordsOf(const fs::path& file) {
    std::vector<GuestRecord> records;
    for (const std::string& line : linesOf(fileText(file))) {
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() != 9)
            continue;
        GuestRecord r;
        r.number = std::stoi(f[0]);
        r.model = f[1];
        r.serial = f[2];
        r.firmware = f[3];
        r.wwnText = f[4];
        r.capacityText = f[5];
        r.oui = f[6];
        r.transport = std::stoi(f[7]);
        r.platform = std::stoi(f[8]);
        records.push_back(r);
    }
    return records;
}

// hdparm's "5a1b2c3000a20001" as the record writes it: "5-a1-b2-c3 000a20001".
std::string wwnTextOf(const std::string& hdparmWwn) {
    if (hdparmWwn.size() != 16)
        return "(" + hdparmWwn + ")";
    return hdparmWwn.substr(0, 1) + "-" + hdparmWwn.substr(1, 2) + "-" + hdparmWwn.substr(3, 2) +
           "-" + hdparmWwn.substr(5, 2) + " " + hdparmWwn.substr(7);
}

// smartctl's "240,057,409,536 bytes [240 GB]": the bytes.
uint64_t capacityOf(const std::string& userCapacity) {
    uint64_t bytes = 0;
    for (char c : userCapacity) {
        if (c == ' ')
            break;
        if (c >= '0' && c <= '9')
            bytes = bytes * 10 + uint64_t(c - '0');
    }
    return bytes;
}

// The attribute rows of smartctl -a: ID, FLAG, VALUE, WORST.
struct AttributeRow {
    int id;
    int flags;
    int value;
    int worst;
};

std::vector<AttributeRow> attributeRows(const std::string& report) {
    std::vector<AttributeRow> rows;
    bool inTable = false;
    for (const std::string& line : linesOf(report)) {
        if (line.rfind("ID# ATTRIBUTE_NAME", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (trim(line).empty())
            break;
        std::stringstream s(line);
        std::string name, flag;
        AttributeRow r{};
        s >> r.id >> name >> flag >> r.value >> r.worst;
        r.flags = static_cast<int>(std::strtol(flag.c_str(), nullptr, 16));
        rows.push_back(r);
    }
    return rows;
}

// The guest's device log without the lines that name the machine: which
// disk is which drive and where the root file system lies.
std::vector<std::string> logWithoutMachineLines(const std::string& log) {
    std::vector<std::string> kept;
    for (const std::string& line : linesOf(log)) {
        const bool driveMap = line.rfind("\\\\.\\PHYSICALDRIVE", 0) == 0 &&
                              line.find(" = /dev/") != std::string::npos;
        const bool volume = line.rfind("\\\\.\\C: (the root file system", 0) == 0;
        if (!driveMap && !volume)
            kept.push_back(line);
    }
    return kept;
}

// The scan's part of a device log: up to the line the scan step ends with.
std::vector<std::string> scanPart(std::vector<std::string> lines) {
    auto end = std::find(lines.begin(), lines.end(), "<START>");
    if (end != lines.end())
        lines.erase(end + 1, lines.end());
    return lines;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class LinuxGuest : public ScanTest {
protected:
    // Boots the guest on `kernel`; false when it could not run: a failure
    // recorded, or (outside CI) `unavailable` says why it is skipped. The
    // guest writes into `folder` (default: guest-runs/ of the build) and
    // runs `program`.
    bool boot(const GuestKernel& kernel, const std::string& controller,
              const std::vector<GuestDisk>& disks, fs::path folder = {},
              const std::string& program = RUVADUR_GUEST_SCAN_PROGRAM) {
        if (!onPath("qemu-system-x86_64") || !kernelUnpacked(kernel)) {
            const std::string why = "the QEMU guest tests need qemu-system-x86_64 and the kernel " +
                                    std::string(kernel.metaPackage) +
                                    " depends on, which scripts/setup unpacks into " +
                                    guestCache().string();
            if (!environment("CI").empty())
                ADD_FAILURE() << why;
            else
                unavailable = why;
            return false;
        }
        out = folder.empty() ? fs::current_path() / "guest-runs" / kernel.metaPackage / controller
                             : folder;
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::create_directories(out);
        const fs::path script = fs::path(RUVADUR_SOURCE_DIR) / "scripts" / "linux-guest-scan";
        std::string command = "RUVADUR_GUEST_KERNEL=" + shellQuoted(kernel.metaPackage) + " " +
                              shellQuoted(script.string()) + " " + controller + " " +
                              shellQuoted(program) + " " + shellQuoted(out.string());
        for (const GuestDisk& d : disks)
            command +=
                " " + shellQuoted(d.model + "|" + d.serial + "|" + hex(d.wwn) + "|" + d.firmware +
                                  (d.latencyMs ? "|" + std::to_string(d.latencyMs) : ""));
        command += " 2>&1";
        FILE* run = ::popen(command.c_str(), "r");
        if (!run) {
            ADD_FAILURE() << "cannot run " << command;
            return false;
        }
        std::array<char, 4096> chunk{};
        while (size_t n = std::fread(chunk.data(), 1, chunk.size(), run))
            scriptOutput.append(chunk.data(), n);
        const int status = ::pclose(run);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the guest did not run its job:\n" << scriptOutput;
            return false;
        }
        EXPECT_EQ(trim(fileText(out / "scan.rc")), "0") << fileText(out / "scan.txt");
        // The kernel the meta package names.
        EXPECT_EQ(trim(fileText(out / "uname.txt")).rfind(kernel.releasePrefix, 0), 0u)
            << fileText(out / "uname.txt");
        return true;
    }

    std::string guestLog() { return fileText(out / "KYTTechnology.log"); }

    // The guest's drive number of the disk hdparm read with this serial: its
    // place among the sd* disks.
    int numberOf(const std::string& serial) {
        for (int n = 0; n < 26; ++n) {
            const fs::path report = out / ("hdparm-sd" + std::string(1, char('a' + n)) + ".txt");
            if (fs::exists(report) && fieldOf(fileText(report), "Serial Number:") == serial)
                return n;
        }
        return -1;
    }

    std::string hdparm(int n) {
        return fileText(out / ("hdparm-sd" + std::string(1, char('a' + n)) + ".txt"));
    }
    std::string smartctl(int n) {
        return fileText(out / ("smartctl-sd" + std::string(1, char('a' + n)) + ".txt"));
    }

    // The three SATA disks behind an ATA controller, scanned as the
    // simulated drives of the same identity are.
    // busName and busType: what the port is, in the drive map's words and
    // as the adapter query reports it.
    void checkSataGuest(const GuestKernel& kernel, const std::string& controller,
                        const std::string& busName, int busType) {
        if (!boot(kernel, controller, {kMakerDisk, kForeignDisk, kUnsupportedDisk})) {
            if (!unavailable.empty())
                GTEST_SKIP() << unavailable;
            return;
        }
        const int maker = numberOf(kMakerDisk.serial);
        const int foreign = numberOf(kForeignDisk.serial);
        const int unsupported = numberOf(kUnsupportedDisk.serial);
        ASSERT_GE(maker, 0) << "hdparm read no disk of serial " << kMakerDisk.serial;
        ASSERT_GE(foreign, 0);
        ASSERT_GE(unsupported, 0);

        // Only the maker's supported drive is listed, with what hdparm and
        // smartctl read.
        const std::vector<GuestRecord> records = recordsOf(out / "records.txt");
        ASSERT_EQ(records.size(), 1u) << fileText(out / "records.txt") << guestLog();
        const GuestRecord& r = records[0];
        const std::string h = hdparm(maker);
        const std::string s = smartctl(maker);
        EXPECT_EQ(r.number, maker);
        EXPECT_EQ(trim(r.model), fieldOf(h, "Model Number:"));
        EXPECT_EQ(trim(r.model), fieldOf(s, "Device Model:"));
        EXPECT_EQ(trim(r.model), kMakerDisk.model);
        EXPECT_EQ(trim(r.serial), fieldOf(h, "Serial Number:"));
        EXPECT_EQ(trim(r.serial), fieldOf(s, "Serial Number:"));
        EXPECT_EQ(trim(r.firmware), fieldOf(h, "Firmware Revision:"));
        EXPECT_EQ(trim(r.firmware), fieldOf(s, "Firmware Version:"));
        EXPECT_EQ(r.wwnText, wwnTextOf(fieldOf(h, "Logical Unit WWN Device Identifier:")));
        std::string smartctlWwn = fieldOf(s, "LU WWN Device Id:");
        smartctlWwn.erase(std::remove(smartctlWwn.begin(), smartctlWwn.end(), ' '),
                          smartctlWwn.end());
        EXPECT_EQ(r.wwnText, wwnTextOf(smartctlWwn));
        EXPECT_EQ(r.oui, settings::kMakerOui);
        const uint64_t bytes = capacityOf(fieldOf(s, "User Capacity:"));
        EXPECT_EQ(bytes, kDiskBytes);
        EXPECT_EQ(r.capacityText, std::to_string(bytes / 1000000000ull) + "GB");
        EXPECT_NE(fieldOf(h, "device size with M = 1000*1000:")
                      .find("(" + std::to_string(bytes / 1000000000ull) + " GB)"),
                  std::string::npos);
        EXPECT_EQ(r.transport, TransportAta);
        EXPECT_EQ(r.platform, PlatformHx);

        // Every disk's friendly name carries its whole IDENTIFY model.
        const std::vector<std::string> names = linesOf(fileText(out / "names.txt"));
        ASSERT_EQ(names.size(), 3u);
        for (int n : {maker, foreign, unsupported})
            EXPECT_EQ(names[size_t(n)], fieldOf(hdparm(n), "Model Number:") + " ATA Device");

        // The drive map names each disk's port as SATA or ATA (PATA).
        for (int n : {maker, foreign, unsupported}) {
            const std::string line = "\\\\.\\PHYSICALDRIVE" + std::to_string(n) + " = /dev/sd" +
                                     std::string(1, char('a' + n)) + ": " + busName + ", " +
                                     names[size_t(n)];
            EXPECT_EQ(countOf(guestLog(), line + "\r\n"), 1u) << line;
        }

        // The skipped drives' lines, the drive's aborts as the registers
        // tell them, and no request that failed.
        const std::string log = guestLog();
        EXPECT_EQ(countOf(log, "Failed Not KYT Drive\r\n"), 1u) << log;
        EXPECT_EQ(countOf(log, "Failed Unsupport Drive \\\\.\\PHYSICALDRIVE" +
                                   std::to_string(unsupported) + "\r\n"),
                  1u);
        EXPECT_GT(countOf(log, "DriveCommand ERROR taskfile status4\r\n"), 0u);
        EXPECT_EQ(countOf(log, "errorcode"), 0u) << log;

        // The SMART read of the listed drive: smartctl's attribute table.
        EXPECT_EQ(countOf(log, "ReadSmartData Success\r\n"), 1u);
        const std::vector<uint8_t> smart =
            fileBytes(out / ("smart-" + std::to_string(maker) + ".bin"));
        ASSERT_EQ(smart.size(), 512u);
        const std::vector<AttributeRow> rows = attributeRows(s);
        ASSERT_FALSE(rows.empty()) << s;
        for (const AttributeRow& row : rows) {
            bool found = false;
            for (size_t at = 2; at + 12 <= 362; at += 12) {
                if (smart[at] != row.id)
                    continue;
                found = true;
                EXPECT_EQ(smart[at + 1] | smart[at + 2] << 8, row.flags) << "attribute " << row.id;
                EXPECT_EQ(smart[at + 3], row.value) << "attribute " << row.id;
                EXPECT_EQ(smart[at + 4], row.worst) << "attribute " << row.id;
            }
            EXPECT_TRUE(found) << "attribute " << row.id;
        }

        // Simulated drives with the IDENTIFY data the guest's disks gave
        // scan to the same device log.
        for (int n : {maker, foreign, unsupported}) {
            const std::vector<uint8_t> identify =
                fileBytes(out / ("identify-" + std::to_string(n) + ".bin"));
            ASSERT_EQ(identify.size(), 512u) << "drive " << n;
            simulated::DriveDescription d;
            d.driveNumber = n;
            d.capacityBytes = capacityOf(fieldOf(smartctl(n), "User Capacity:"));
            std::copy(identify.begin(), identify.end(), d.identify.begin());
            std::copy(smart.begin(), smart.end(), d.smart.begin());
            d.friendlyName = QString::fromStdString(names[size_t(n)]).toStdU16String();
            d.busType = busType;
            backend.addDrive(d);
        }
        Scan();
        const std::vector<std::string> simulatedLog = linesOf(LogText().toStdString());
        const std::vector<std::string> guestLines = scanPart(logWithoutMachineLines(log));
        // Line by line up to the first difference, which names the place.
        size_t i = 0;
        while (i < guestLines.size() && i < simulatedLog.size() && guestLines[i] == simulatedLog[i])
            ++i;
        if (i < guestLines.size() || i < simulatedLog.size())
            ADD_FAILURE() << "line " << i + 1 << ": guest \""
                          << (i < guestLines.size() ? guestLines[i] : "(end)") << "\", simulated \""
                          << (i < simulatedLog.size() ? simulatedLog[i] : "(end)") << "\"";
        EXPECT_EQ(guestLines.size(), simulatedLog.size());

        checkTimedOutRead(kForeignDisk);
    }

    // READ SECTORS with a time-out of one second, sent through the back end
    // to a disk that takes longer, fails as a time-out and hands over no
    // data. The kernel's own answer to the same read stands beside it.
    void checkTimedOutRead(const GuestDisk& slow) {
        const std::string report = fileText(out / ("timeout-" + slow.serial + ".txt"));
        const std::string raw =
            "\nwhat the kernel answered to the same read, past the back end:\n" +
            fileText(out / "raw-sense.txt");
        ASSERT_FALSE(report.empty()) << fileText(out / "scan.txt");
        EXPECT_EQ(fieldOf(report, "succeeded "), "0") << report << raw;
        EXPECT_EQ(fieldOf(report, "error "), std::to_string(ERROR_SEM_TIMEOUT)) << report << raw;
        EXPECT_EQ(fieldOf(report, "changed "), "0") << report << raw;
        EXPECT_LE(std::stoul(fieldOf(report, "returned ")), kAtaFrameHeader) << report << raw;
    }

    fs::path out;
    std::string scriptOutput;
    std::string unavailable;
};

class SataGuest : public LinuxGuest, public ::testing::WithParamInterface<GuestKernel> {};

TEST_P(SataGuest, AhciDisksScanAsTheSimulatedDrivesAndASlowOneTimesOut) {
    checkSataGuest(GetParam(), "ahci", "SATA", BusTypeSata);
}

TEST_P(SataGuest, PiixDisksScanAsTheSimulatedDrivesAndASlowOneTimesOut) {
    // QEMU's PIIX IDE channels are PATA ports.
    checkSataGuest(GetParam(), "piix", "ATA", BusTypeAta);
}

INSTANTIATE_TEST_SUITE_P(DebianKernels, SataGuest,
                         ::testing::Values(kInstalledKernel, kNewerKernel),
                         [](const ::testing::TestParamInfo<GuestKernel>& info) {
                             return std::string(info.param.name);
                         });

// A fresh folder below /tmp with a space in its name, as a checkout there
// would be; removed when the test passed, kept (and named) when it failed.
struct FolderBelowTmp {
    QTemporaryDir dir{"/tmp/ruvadur guest XXXXXX"};
    fs::path path = dir.isValid() ? fs::path(dir.path().toStdString()) : fs::path();

    ~FolderBelowTmp() {
        if (!dir.isValid() || !::testing::Test::HasFailure())
            return;
        dir.setAutoRemove(false);
        std::printf("the guest's folder is kept: %s\n", path.c_str());
    }
};

// A disk behind virtio-scsi has no ATA translator: it is skipped with its
// failure lines, and nothing hangs. This guest runs its program from, and
// writes into, a folder below /tmp whose name holds a space, so that the
// guests keep working from a checkout in such a place.
TEST_F(LinuxGuest, VirtioScsiDiskIsSkippedWithItsFailureLines) {
    FolderBelowTmp folder;
    ASSERT_FALSE(folder.path.empty()) << "no folder below /tmp";
    const fs::path program = folder.path / fs::path(RUVADUR_GUEST_SCAN_PROGRAM).filename();
    std::error_code copied;
    fs::copy_file(RUVADUR_GUEST_SCAN_PROGRAM, program, copied);
    ASSERT_FALSE(copied) << copied.message();
    if (!boot(kInstalledKernel, "virtio-scsi", {{"", kScsiDiskSerial, "", 0}},
              folder.path / "virtio-scsi", program.string())) {
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        return;
    }
    EXPECT_TRUE(recordsOf(out / "records.txt").empty());
    const std::vector<std::string> names = linesOf(fileText(out / "names.txt"));
    EXPECT_EQ(names, std::vector<std::string>{"QEMU QEMU HARDDISK SCSI Disk Device"});
    const std::vector<std::string> expected = {
        "Enumeration: Started",
        "QEMU QEMU HARDDISK SCSI Disk Device",
        "Found SCSI Device ",
        "DriveCommand ERROR scsi status2",
        "Failed to get Identify Data for Drive0",
        "Enumeration: Complete",
        "<START>",
    };
    EXPECT_EQ(logWithoutMachineLines(guestLog()), expected);
    // hdparm finds no ATA disk there either.
    EXPECT_EQ(fieldOf(hdparm(0), "Model Number:"), "");
}

} // namespace
