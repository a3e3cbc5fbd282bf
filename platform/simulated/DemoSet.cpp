// The built-in demo set: the program's own drives and two foreign ones, as
// data. Every name is invented.
//
// Facts that later commands read are kept in DriveDescription::extra:
//   platform      "sorvik", "hx" or "foreign": the controller platform the
//                 vendor commands emulate
//   config_id     the 8-character config ID a Sorvik-platform drive reports
//                 with its diagnostic vendor data (its first character
//                 gives the controller generation)
//   bios_version  the BIOS version a BIOS-carrying drive reports ("1.0.3")
//   bios_id       its four-character BIOS ID ("1021")
//   vendor, vendor_word_a, vendor_word_b, flash_id   the SCT vendor actions
//                 of a Sorvik-platform drive and what they answer (SctFacts.h)
//
// Platforms as the program tells them apart: drives 1 and 2 carry the SCT
// vendor actions and answer the vendor-data probe with the signature, so they
// are Sorvik-platform drives (drive 2's config ID starts with '2': controller
// generation 2; drive 1 is generation 1); they accept the diagnostic unlock
// that formats, erases and their firmware updates need. Drives 3 and 4 have no
// SCT vendor actions: the probe fails and the scan makes them Hx-platform
// drives by the 'E' second character of their firmware revisions; drive 3's
// revision starts with 'H', which makes it a Zentria-platform drive for the
// firmware update and the erase (the variant without the unlock).
// Drive 6 holds the system volume: the boot drive, an Hx-platform drive by
// its family name. Drive 7 is a Sorvik-platform drive whose BIOS reports its
// version in INQUIRY (drive 3's reports it in the BIOS identity sector).
// Drive 8 is one of the maker's drives on a USB bus, which the transport
// check does not know: its IDENTIFY cannot be read and it is not listed.
// Drives 0 and 5 are other makers' drives, never listed.
//   inquiry_vendor_specific   INQUIRY bytes from 36 on (drive 7's BIOS version)
#include "platform/simulated/DemoSmart.h"
#include "platform/simulated/SimulatedBackend.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace simulated {

namespace {

constexpr uint64_t kNaaRegistered = 5;
constexpr uint64_t kSectorBytes = 512;

struct DemoDrive {
    int number;
    const char* model;
    const char* serial;
    const char* firmware;
    uint64_t capacityBytes;
    const char* oui;   // null: the maker's OUI from the settings
    uint64_t uniqueId; // the 36-bit vendor-specific part of the WWN
    const char16_t* friendlyName;
    int portDriver; // -1: the miniport query fails
    int busType;
    bool ataPassThrough;
    bool systemVolume;
    const char* platform;
    const char* configId;
    const char* biosVersion;
    const char* biosId;
    uint32_t powerOnHours;
    // SCT vendor actions (Sorvik-platform firmware); the rest is what the
    // diagnostic sector and the flash identification answer.
    bool sctVendor;
    uint32_t vendorWordA;
    uint32_t vendorWordB;
    const char* flashId;
    // The BIOS version as the drive's INQUIRY data carries it in bytes 45-47
    // (the BIOS families that report it there); null: none.
    const char* inquiryBios;
};

// clang-format off
const DemoDrive kDemoDrives[] = {
    // Another maker's drive, never listed.
    {0, "Vexlo Systems SSD 256GB", "VX25610042871", "VX214A0", 256060514304ull, "c5d6e7",
     0x0A1300021ull, u"Vexlo Systems SSD 256GB ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, false, "foreign", nullptr, nullptr, nullptr, 8210, false, 0, 0, nullptr, nullptr},
    // Sorvik-platform drives: one behind Storport, one on a driver without
    // the miniport query (the bus type decides).
    {1, "KYT SV120 SSD", "KYT12A0316000154", "SV1.10", 120034123776ull, nullptr,
     0x000A10154ull, u"KYT SV120 SSD ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, false, "sorvik", "1SV12A03", nullptr, nullptr, 1203,
     true, 0x00011A03, 0x00000120, "MT47F64G08KBXYA_MT47F64G08KBXYA", nullptr},
    {2, "KYT SV240 SSD", "KYT24A0417000962", "SV1.10", 240057409536ull, nullptr,
     0x000A20962ull, u"KYT SV240 SSD", -1,
     BusTypeSata, true, false, "sorvik", "2SV24A01", nullptr, nullptr, 455,
     true, 0x00021A01, 0x00000240, "JS31F00BQ26BDA_JS31F00BQ26BDA", nullptr},
    // A drive with a BIOS, behind a SCSI miniport: SCSI pass-through only.
    {3, "KYT VESTRALIN3 480GB", "KYT48B0519000033", "HE2.10", 480103981056ull, nullptr,
     0x000B40033ull, u"KYT VESTRALIN3 480GB SCSI Disk Device", StoragePortCodeSetSCSIport,
     BusTypeSas, false, false, "hx", nullptr, "1.0.3", "1021", 3377, false, 0, 0, nullptr, nullptr},
    // An Hx-platform drive, known by the 'E' in its firmware revision.
    {4, "KYT HX960 SSD", "KYT96H0620000718", "SE1.03", 960197124096ull, nullptr,
     0x000C90718ull, u"KYT HX960 SSD ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, false, "hx", nullptr, nullptr, nullptr, 64, false, 0, 0, nullptr, nullptr},
    // A drive of a third maker.
    {5, "Orrin Digital SSD 512GB", "OD5120190300457", "OD301B2", 512110190592ull, "3b4c5d",
     0x7F0100457ull, u"Orrin Digital SSD 512GB ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, false, "foreign", nullptr, nullptr, nullptr, 15022, false, 0, 0, nullptr, nullptr},
    // The boot drive: holds the system volume; an Hx-platform drive known by
    // its family name (in mixed case: the scan ignores case).
    {6, "KYT Tavo T2 1TB", "KYT1TT0722001205", "TV2.04", 1000204886016ull, nullptr,
     0x000D01205ull, u"KYT Tavo T2 1TB ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, true, "hx", nullptr, nullptr, nullptr, 2480, false, 0, 0, nullptr, nullptr},
    // A Sorvik-platform drive whose BIOS reports its version in INQUIRY.
    {7, "KYT MERIN M2 512GB", "KYT51M0823000417", "SV1.12", 512110190592ull, nullptr,
     0x000E50417ull, u"KYT MERIN M2 512GB ATA Device", StoragePortCodeSetStorport,
     BusTypeSata, true, false, "sorvik", "1MR51B02", "2.1.4", "1034", 731,
     true, 0x00011B02, 0x00000512, "H27QEG8PEBXR_H27QEG8PEBXR", "2.1.4"},
    // One of the maker's drives in a USB enclosure: the transport check does
    // not know the bus, so the drive cannot be read and is not listed.
    {8, "KYT PELDON P1 256GB", "KYT25P0901000086", "PE1.02", 256060514304ull, nullptr,
     0x000F20086ull, u"KYT PELDON P1 USB Device", -1,
     BusTypeUsb, true, false, "hx", nullptr, nullptr, nullptr, 97, false, 0, 0, nullptr, nullptr},
};
// clang-format on

uint64_t ouiValue(const char* oui) {
    return std::strtoull(oui, nullptr, 16) & 0xFFFFFF;
}

uint64_t worldWideName(const DemoDrive& d) {
    const uint64_t oui = ouiValue(d.oui ? d.oui : settings::kMakerOui);
    return (kNaaRegistered << 60) | (oui << 36) | (d.uniqueId & 0xFFFFFFFFFull);
}

// Each platform's firmware reports the attributes of its own SMART report.
Sector demoSmart(const DemoDrive& d) {
    return demoSmartSector({d.platform, d.powerOnHours, d.capacityBytes});
}

// INQUIRY vendor-specific bytes from byte 36 on: a blank-padded tag, then
// the version's three characters at bytes 45-47.
constexpr char kInquiryVendorSpecificKey[] = "inquiry_vendor_specific";
constexpr size_t kInquiryBiosOffset = 45 - 36;

std::string inquiryVendorBytes(const char* version) {
    std::string bytes(kInquiryBiosOffset, ' ');
    for (const char* c = version; *c; ++c)
        if (*c != '.')
            bytes += *c;
    return bytes;
}

std::string hexWord(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

DriveDescription describe(const DemoDrive& d) {
    DriveDescription desc;
    desc.driveNumber = d.number;
    desc.capacityBytes = d.capacityBytes;
    desc.identify = IdentifyBuilder()
                        .model(d.model)
                        .serial(d.serial)
                        .firmware(d.firmware)
                        .sectors(d.capacityBytes / kSectorBytes)
                        .worldWideName(worldWideName(d))
                        .build();
    desc.smart = demoSmart(d);
    desc.portDriver = d.portDriver;
    desc.busType = d.busType;
    desc.friendlyName = d.friendlyName;
    desc.acceptsAtaPassThrough = d.ataPassThrough;
    desc.extra["platform"] = d.platform;
    if (d.configId)
        desc.extra["config_id"] = d.configId;
    if (d.biosVersion)
        desc.extra["bios_version"] = d.biosVersion;
    if (d.biosId)
        desc.extra["bios_id"] = d.biosId;
    if (d.inquiryBios)
        desc.extra[kInquiryVendorSpecificKey] = inquiryVendorBytes(d.inquiryBios);
    if (d.sctVendor) {
        desc.extra["vendor"] = "sorvik";
        desc.extra["vendor_word_a"] = hexWord(d.vendorWordA);
        desc.extra["vendor_word_b"] = hexWord(d.vendorWordB);
        desc.extra["flash_id"] = d.flashId;
    }
    return desc;
}

} // namespace

std::unique_ptr<SimulatedBackend> makeDemoSet() {
    auto backend = std::make_unique<SimulatedBackend>();
    for (const DemoDrive& d : kDemoDrives) {
        backend->addDrive(describe(d));
        if (d.systemVolume)
            backend->setSystemVolumeDrive(d.number);
    }
    // The demo's downloads go to the local firmware server of scripts/demo.
    backend->setInternetConnected(true);
    return backend;
}

} // namespace simulated
