/*
 * Finds the sd disks under a sysfs root and reads what the rest of the back end needs to know of
 * each. readDiskFacts follows the block link to the real device directory, whose path tells the
 * bus, and the bus then decides where the model is read from. Attributes that are absent or
 * malformed fall back to defaults or empty text instead of failing the disk. The root is a
 * parameter throughout, and nothing is cached, so each call reads sysfs afresh.
 */
#include "platform/linux/SysfsDisks.h"

#include "platform/linux/AtaInformationVpd.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>

namespace linuxdrives {

namespace fs = std::filesystem;

namespace {

constexpr char kDiskPrefix[] = "sd";
// An attribute is a short text; anything longer is not one.
constexpr std::streamsize kMaxAttributeBytes = 4096;
constexpr uint64_t kBytesPerKilobyte = 1024;
// The ATA Information VPD page is 572 bytes; a little room above that.
constexpr std::streamsize kMaxVpdPageBytes = 1024;

// Accepts "sda" and "sdab" but not "sd", the partition "sda1" or "sr0".
bool isWholeDiskName(const std::string& name) {
    if (name.size() <= 2 || name.compare(0, 2, kDiskPrefix) != 0)
        return false;
    return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A component such as "ata3" or "usb2": the prefix and digits only.
bool isNumbered(const std::string& component, const std::string& prefix) {
    // The size test turns down a bare "ata", for which all_of over no characters would be true.
    if (component.size() <= prefix.size() || !startsWith(component, prefix))
        return false;
    return std::all_of(component.begin() + prefix.size(), component.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// What a libata link without a SATA PHY (a PATA port) reports as its speed.
constexpr char kNoSataSpeed[] = "<unknown>";

// Whether port ataN is a PATA port: its link (linkN) has no SATA speed. A
// port whose link sysfs does not show counts as SATA.
bool isPataPort(const fs::path& sysRoot, const std::string& port) {
    // Drops the three letters of "ata", so "ata3" leads to link3. The caller must pass a name that
    // isNumbered accepted.
    const std::string number = port.substr(3);
    std::optional<std::string> speed =
        readAttribute((sysRoot / "class" / "ata_link" / ("link" + number) / "sata_spd").string());
    return speed && trimmed(*speed) == kNoSataSpeed;
}

// The device path of the disk names what it hangs off, from the controller
// down: devices/pci.../ata1/host0/target0:0:0/0:0:0:0/block/sda. Only the part
// inside sysfs is looked at.
DiskBus busOf(const fs::path& sysRoot, const fs::path& diskDir) {
    // The root is resolved as well because diskDir normally is, and the two must share a prefix to
    // be compared. Without the cut, a root kept below a directory named like "usb1" would make
    // every disk a USB one.
    std::error_code ec;
    fs::path inside = diskDir.lexically_relative(fs::canonical(sysRoot, ec));
    if (ec || inside.empty())
        inside = diskDir;
    bool ata = false, usb = false, sas = false;
    std::string port;
    for (const fs::path& part : inside) {
        const std::string c = part.string();
        // Runs before ata is updated, so port keeps the first ataN on the path, the one nearest
        // the controller.
        if (!ata && isNumbered(c, "ata"))
            port = c;
        ata = ata || isNumbered(c, "ata");
        usb = usb || isNumbered(c, "usb");
        sas = sas || startsWith(c, "end_device-") || startsWith(c, "expander-") ||
              startsWith(c, "port-");
    }
    // A USB bridge decides first: whatever it carries, Windows sees a USB disk.
    if (usb)
        return DiskBus::Usb;
    // Tested before SAS, so a path that shows both an ATA port and SAS components counts as
    // libata.
    if (ata)
        return isPataPort(sysRoot, port) ? DiskBus::LibataPata : DiskBus::Libata;
    if (sas)
        return DiskBus::Sas;
    return DiskBus::Scsi;
}

uint32_t maxTransferOf(const fs::path& diskDir) {
    std::optional<uint64_t> kb = readNumber((diskDir / "queue" / "max_hw_sectors_kb").string());
    if (!kb || *kb == 0)
        return kDefaultMaxTransferBytes;
    // The first limit keeps the multiplication within 64 bits and the second fits the result into
    // 32. 1280 KB gives 1310720 bytes, while 4194304 KB would be 4 GiB and is held at 4294967295.
    const uint64_t bytes =
        std::min<uint64_t>(*kb, std::numeric_limits<uint32_t>::max()) * kBytesPerKilobyte;
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
}

// The model a libata disk's IDENTIFY data gives (its whole 40 characters,
// where INQUIRY's product field holds 16), or the sysfs model.
std::string modelOf(const fs::path& diskDir, DiskBus bus) {
    const fs::path device = diskDir / "device";
    if (bus == DiskBus::Libata || bus == DiskBus::LibataPata) {
        std::ifstream in(device / "vpd_pg89", std::ios::binary);
        std::string page(static_cast<size_t>(kMaxVpdPageBytes), '\0');
        if (in) {
            in.read(&page[0], kMaxVpdPageBytes);
            page.resize(static_cast<size_t>(in.gcount()));
            std::optional<std::string> model = modelOfAtaInformationPage(
                reinterpret_cast<const uint8_t*>(page.data()), page.size());
            // A page shorter than the buffer sets the stream's fail and end flags, which is the
            // normal case. Only bad() means a read error, and gcount has already given the true
            // length.
            if (!in.bad() && model)
                return *model;
        }
    }
    // Reached for other buses, and for libata disks whose page is absent, unreadable or holds no
    // model.
    return trimmed(readAttribute((device / "model").string()).value_or(""));
}

// Adds the space only between two non-empty parts, so a missing vendor or model leaves no stray
// blank in the name.
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + " " + b;
}

} // namespace

std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    // base() of the reverse iterator is one past the last non-blank character. For text that is
    // all blank, first is the end and last the beginning, so the comparison yields an empty
    // string.
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Takes decimal digits and nothing else: "512" is a number, while "-1", "0x10" and "512 " give no
// value. The final newline of a sysfs attribute is already gone.
std::optional<uint64_t> readNumber(const std::string& path) {
    std::optional<std::string> text = readAttribute(path);
    if (!text || text->empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : *text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Checked before multiplying, since the product would wrap unnoticed. The 64-bit maximum
        // ends in ...1615: after 1844674407370955161 a digit 5 still fits, and a digit 6 is
        // refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> readAttribute(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<size_t>(kMaxAttributeBytes), '\0');
    in.read(&text[0], kMaxAttributeBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    // Reaching the end before 4096 bytes is expected and sets fail, so only bad() is treated as an
    // error. An empty attribute is therefore an empty string, not nullopt.
    if (in.bad())
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::vector<std::string> listWholeDisks(const std::string& sysRoot) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw on a directory error: a missing block directory gives an
    // empty list, and a failure midway keeps the names found so far.
    for (fs::directory_iterator it(fs::path(sysRoot) / "block", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isWholeDiskName(name))
            names.push_back(name);
    }
    // Shorter names go first, which puts "sdz" before "sdaa". Plain text order would place "sdaa"
    // between "sda" and "sdb".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The name is checked before it joins the path, so a partition name or one containing a slash is
// turned down without touching the file system.
bool diskPresent(const std::string& sysRoot, const std::string& name) {
    std::error_code ec;
    return isWholeDiskName(name) && fs::exists(fs::path(sysRoot) / "block" / name, ec);
}

std::optional<DiskFacts> readDiskFacts(const std::string& sysRoot, const std::string& name) {
    if (!diskPresent(sysRoot, name))
        return std::nullopt;
    std::error_code ec;
    const fs::path link = fs::path(sysRoot) / "block" / name;
    // Entries in the block directory are links, and busOf needs the path they lead to. If it
    // cannot be resolved, the attributes are still read through the link.
    fs::path diskDir = fs::canonical(link, ec);
    if (ec)
        diskDir = link;
    DiskFacts f;
    f.name = name;
    // Must be set before modelOf is called, which depends on it.
    f.bus = busOf(sysRoot, diskDir);
    f.vendor = trimmed(readAttribute((diskDir / "device" / "vendor").string()).value_or(""));
    f.model = modelOf(diskDir, f.bus);
    std::optional<uint64_t> block = readNumber((diskDir / "queue" / "logical_block_size").string());
    // A missing, zero or oversized value leaves the default of DiskFacts in place, which keeps a
    // zero out of the geometry's division.
    if (block && *block > 0 && *block <= std::numeric_limits<uint32_t>::max())
        f.logicalBlockBytes = static_cast<uint32_t>(*block);
    f.maxTransferBytes = maxTransferOf(diskDir);
    f.removable = readNumber((diskDir / "removable").string()).value_or(0) != 0;
    return f;
}

// A libata disk is named by its model alone, as in "MODEL ATA Device", while the other buses put
// the vendor in front.
std::string friendlyName(const DiskFacts& facts) {
    switch (facts.bus) {
    case DiskBus::Libata:
    case DiskBus::LibataPata:
        return joined(facts.model, "ATA Device");
    case DiskBus::Usb:
        return joined(joined(facts.vendor, facts.model), "USB Device");
    case DiskBus::Sas:
    case DiskBus::Scsi:
    default:
        return joined(joined(facts.vendor, facts.model), "SCSI Disk Device");
    }
}

const char* busName(DiskBus bus) {
    switch (bus) {
    case DiskBus::Libata:
        return "SATA";
    case DiskBus::LibataPata:
        return "ATA";
    case DiskBus::Sas:
        return "SAS";
    case DiskBus::Usb:
        return "USB";
    case DiskBus::Scsi:
    default:
        return "SCSI";
    }
}

} // namespace linuxdrives
