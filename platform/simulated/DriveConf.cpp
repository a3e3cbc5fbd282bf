// Keys (every one optional; '#' starts a comment line):
//   number              the drive number n of \\.\PHYSICALDRIVEn (0-14, the
//                       drives the scan opens; up to 999999 with physical_drive=no)
//   capacity            bytes (default: the sector count of the IDENTIFY data)
//   port_driver         storport, scsiport, spaceport, ataport, usbport, sbp2port,
//                       sdport, a number, or none (the miniport query fails)
//   bus_type            sata, ata, scsi, sas, usb, nvme, raid, ..., a number, or
//                       none (the adapter query fails)
//   friendly_name       the disk interface's name (empty: the property is missing;
//                       at most 2047 UTF-16 characters)
//   disk_interface      whether the drive has a disk interface
//   physical_drive      whether \\.\PHYSICALDRIVEn opens the drive (no: only
//                       its disk interface shows it, as for a disk the scan
//                       never opens)
//   ata_pass_through, scsi_pass_through   which pass-through the port accepts
//   device_number, geometry, geometry_ex  whether those queries answer
//   cylinders, tracks_per_cylinder, sectors_per_track, bytes_per_sector
//                       an old geometry of its own (default: from the capacity)
//   max_transfer        bytes of one pass-through transfer
//   system_volume       whether the system volume lies on this drive
//   extra.NAME          a vendor fact for later commands (DriveDescription::extra)
// Truth values: 1, 0, true, false, yes, no.
#include "platform/simulated/DriveConf.h"

#include "platform/simulated/TextExcerpt.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace simulated {

namespace {

// A disk seen only through its disk interface: its interface path holds
// six digits of the number.
constexpr uint64_t kMaxInterfaceOnlyNumber = 999999;
constexpr char kNumberRange[] =
    "number: out of range (0-14, the drives the scan opens; up to 999999 with physical_drive=no)";
// The program reads the friendly name into 4096 bytes, its NUL included:
// a longer name fails that read.
constexpr size_t kMaxFriendlyNameChars = 4096 / sizeof(char16_t) - 1;

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool parseNumber(const std::string& v, uint64_t& out) {
    if (v.empty())
        return false;
    uint64_t n = 0;
    for (char c : v) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    out = n;
    return true;
}

bool parseBool(const std::string& v, bool& out) {
    const std::string l = lower(v);
    if (l == "1" || l == "true" || l == "yes") {
        out = true;
        return true;
    }
    if (l == "0" || l == "false" || l == "no") {
        out = false;
        return true;
    }
    return false;
}

struct NamedValue {
    const char* name;
    int value;
};

const NamedValue kPortDrivers[] = {
    {"none", -1},
    {"storport", StoragePortCodeSetStorport},
    {"scsiport", StoragePortCodeSetSCSIport},
    {"spaceport", StoragePortCodeSetSpaceport},
    {"ataport", StoragePortCodeSetATAport},
    {"usbport", StoragePortCodeSetUSBport},
    {"sbp2port", StoragePortCodeSetSBP2port},
    {"sdport", StoragePortCodeSetSDport},
};

const NamedValue kBusTypes[] = {
    {"none", -1},
    {"unknown", BusTypeUnknown},
    {"scsi", BusTypeScsi},
    {"atapi", BusTypeAtapi},
    {"ata", BusTypeAta},
    {"1394", BusType1394},
    {"ssa", BusTypeSsa},
    {"fibre", BusTypeFibre},
    {"usb", BusTypeUsb},
    {"raid", BusTypeRAID},
    {"iscsi", BusTypeiScsi},
    {"sas", BusTypeSas},
    {"sata", BusTypeSata},
    {"sd", BusTypeSd},
    {"mmc", BusTypeMmc},
    {"virtual", BusTypeVirtual},
    {"spaces", BusTypeSpaces},
    {"nvme", BusTypeNvme},
    {"scm", BusTypeSCM},
    {"ufs", BusTypeUfs},
};

template <size_t N>
bool parseNamed(const std::string& v, const NamedValue (&names)[N], int maxNumber, int& out) {
    const std::string l = lower(v);
    for (const NamedValue& n : names) {
        if (l == n.name) {
            out = n.value;
            return true;
        }
    }
    uint64_t number = 0;
    if (!parseNumber(v, number) || number > static_cast<uint64_t>(maxNumber))
        return false;
    out = static_cast<int>(number);
    return true;
}

// UTF-8 to UTF-16; false for malformed text.
bool utf8ToUtf16(const std::string& in, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > in.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return true;
}

// One key's value applied to the description; false with a reason.
bool applyKey(const std::string& key, const std::string& value, DriveDescription& d,
              DriveConfExtras& extras, std::string& reason) {
    uint64_t n = 0;
    auto number = [&](uint64_t max) {
        if (!parseNumber(value, n)) {
            reason = "not a number";
            return false;
        }
        if (n > max) {
            reason = "out of range";
            return false;
        }
        return true;
    };
    auto truth = [&](bool& field) {
        if (!parseBool(value, field)) {
            reason = "not a truth value (1, 0, true, false, yes, no)";
            return false;
        }
        return true;
    };

    if (key == "number") {
        if (!parseNumber(value, n)) {
            reason = "not a number";
            return false;
        }
        // The range depends on physical_drive, which may come later.
        if (n > kMaxInterfaceOnlyNumber)
            n = kMaxInterfaceOnlyNumber + 1;
        d.driveNumber = static_cast<int>(n);
        extras.numberGiven = true;
        return true;
    }
    if (key == "capacity") {
        if (!number(UINT64_MAX))
            return false;
        d.capacityBytes = n;
        extras.capacityGiven = true;
        return true;
    }
    if (key == "port_driver") {
        if (!parseNamed(value, kPortDrivers, 255, d.portDriver)) {
            reason = "not a port driver";
            return false;
        }
        return true;
    }
    if (key == "bus_type") {
        if (!parseNamed(value, kBusTypes, 255, d.busType)) {
            reason = "not a bus type";
            return false;
        }
        return true;
    }
    if (key == "friendly_name") {
        if (!utf8ToUtf16(value, d.friendlyName)) {
            reason = "not valid UTF-8";
            return false;
        }
        if (d.friendlyName.size() > kMaxFriendlyNameChars) {
            reason = std::to_string(d.friendlyName.size()) + " UTF-16 characters, more than the " +
                     std::to_string(kMaxFriendlyNameChars) +
                     " a disk's friendly name can carry (4096 bytes with its NUL)";
            return false;
        }
        return true;
    }
    if (key == "max_transfer") {
        if (!number(UINT32_MAX))
            return false;
        d.maxTransferBytes = static_cast<uint32_t>(n);
        return true;
    }
    if (key == "cylinders") {
        if (!number(INT64_MAX))
            return false;
        d.geometry.Cylinders.QuadPart = static_cast<LONGLONG>(n);
        d.geometry.MediaType = FixedMedia;
        return true;
    }
    if (key == "tracks_per_cylinder" || key == "sectors_per_track" || key == "bytes_per_sector") {
        if (!number(UINT32_MAX))
            return false;
        DWORD& field = key == "tracks_per_cylinder" ? d.geometry.TracksPerCylinder
                       : key == "sectors_per_track" ? d.geometry.SectorsPerTrack
                                                    : d.geometry.BytesPerSector;
        field = static_cast<DWORD>(n);
        return true;
    }
    if (key == "disk_interface")
        return truth(d.hasDiskInterface);
    if (key == "physical_drive")
        return truth(d.hasPhysicalDrivePath);
    if (key == "ata_pass_through")
        return truth(d.acceptsAtaPassThrough);
    if (key == "scsi_pass_through")
        return truth(d.acceptsScsiPassThrough);
    if (key == "device_number")
        return truth(d.deviceNumberSupported);
    if (key == "geometry")
        return truth(d.geometrySupported);
    if (key == "geometry_ex")
        return truth(d.geometryExSupported);
    if (key == "system_volume")
        return truth(extras.systemVolume);
    reason = "unknown key";
    return false;
}

} // namespace

bool applyDriveConf(const std::string& text, DriveDescription& d, DriveConfExtras& extras,
                    std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#')
            continue;
        const size_t eq = content.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(lineNumber) + ": no '=' in " + quotedExcerpt(content);
            return false;
        }
        const std::string key = trim(content.substr(0, eq));
        const std::string value = trim(content.substr(eq + 1));
        if (key.rfind(kExtraPrefix, 0) == 0 && key.size() > sizeof(kExtraPrefix) - 1) {
            d.extra[key.substr(sizeof(kExtraPrefix) - 1)] = value;
            continue;
        }
        std::string reason;
        if (!applyKey(key, value, d, extras, reason)) {
            error = key.empty() ? "line " + std::to_string(lineNumber) + ": no key"
                                : key + ": " + reason;
            if (reason == "unknown key")
                error =
                    "line " + std::to_string(lineNumber) + ": unknown key " + quotedExcerpt(key);
            return false;
        }
    }
    if (extras.numberGiven &&
        (d.driveNumber > static_cast<int>(kMaxInterfaceOnlyNumber) ||
         (d.hasPhysicalDrivePath && d.driveNumber > kLastScannedDriveNumber))) {
        error = kNumberRange;
        return false;
    }
    if (!d.hasPhysicalDrivePath && !d.hasDiskInterface) {
        error = "physical_drive: no, and disk_interface: no: nothing would open the drive";
        return false;
    }
    return true;
}

} // namespace simulated
