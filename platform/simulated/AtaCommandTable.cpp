#include "platform/simulated/AtaCommandTable.h"
#include "platform/simulated/FixedPurposeCommands.h"

#include <iterator>

namespace simulated {

namespace {

constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr uint8_t kSmart = 0xB0;
constexpr uint8_t kSmartReadData = 0xD0;
constexpr uint8_t kSmartReadLog = 0xD5;
constexpr uint8_t kSmartWriteLog = 0xD6;
constexpr uint8_t kVendorRevision = 0xFE, kVendorRevisionRead = 0x04, kVendorEraseReadiness = 0x03;
constexpr uint8_t kDownloadMicrocode = 0x92;
constexpr uint8_t kDownloadWithOffsets = 0x03;
constexpr uint8_t kSegmentMiddle = 0xF0, kSegmentFirst = 0xF1, kSegmentLast = 0xF2,
                  kSegmentLastOrOnly = 0xF3;
constexpr uint8_t kDeviceReset = 0x08;
constexpr uint8_t kSecurityErasePrepare = 0xF3, kSecurityEraseUnit = 0xF4;

// Durations are what a fast drive takes; a test that needs a slow drive sets
// its own with SimulatedDrive::setCommandDuration. Quick reads take no time
// the host can see, so they do not sleep at all.
const AtaCommandEntry kAtaCommands[] = {
    {kIdentifyDevice, kAnyFeature, "IDENTIFY DEVICE", DataPhase::In, 0, nullptr, identifyDevice},
    {kSmart, kSmartReadData, "SMART READ DATA", DataPhase::In, 0, nullptr, smartReadData},
    {kSmart, kSmartReadLog, "SMART READ LOG", DataPhase::In, 0, nullptr, smartReadLog},
    // B0h/D6h is also the maker's vendor command, whose BIOS identity read
    // moves data from the drive: the handler checks the phase itself.
    {kSmart, kSmartWriteLog, "SMART WRITE LOG", DataPhase::None, 0, nullptr, smartWriteLog},
    // The fixed-purpose commands (FixedPurposeCommands.h).
    {kVendorRevision, kVendorRevisionRead, "VENDOR REVISION READ", DataPhase::In, 0, nullptr,
     vendorRevisionRead},
    {kDownloadMicrocode, kDownloadWithOffsets, "DOWNLOAD MICROCODE (offsets)", DataPhase::Out, 0,
     nullptr, downloadMicrocode},
    {kDownloadMicrocode, kSegmentMiddle, "DOWNLOAD MICROCODE (middle segment)", DataPhase::Out, 0,
     nullptr, downloadMicrocode},
    {kDownloadMicrocode, kSegmentFirst, "DOWNLOAD MICROCODE (first segment)", DataPhase::Out, 0,
     nullptr, downloadMicrocode},
    {kDownloadMicrocode, kSegmentLast, "DOWNLOAD MICROCODE (last segment)", DataPhase::Out, 0,
     nullptr, downloadMicrocode},
    {kDownloadMicrocode, kSegmentLastOrOnly, "DOWNLOAD MICROCODE (last or only segment)",
     DataPhase::Out, 0, nullptr, downloadMicrocode},
    {kDeviceReset, kAnyFeature, "DEVICE RESET", DataPhase::None, 0, nullptr, deviceReset},
    {kSecurityErasePrepare, kAnyFeature, "SECURITY ERASE PREPARE", DataPhase::None, 0, nullptr,
     securityErasePrepare},
    {kSecurityEraseUnit, kAnyFeature, "SECURITY ERASE UNIT", DataPhase::Out, 0,
     securityEraseDuration, securityEraseUnit},
    {kVendorRevision, kVendorEraseReadiness, "VENDOR ERASE READINESS", DataPhase::In, 0, nullptr,
     vendorEraseReadiness},
};

} // namespace

const AtaCommandEntry* findAtaCommand(uint8_t command, uint8_t feature) {
    const AtaCommandEntry* any = nullptr;
    for (const AtaCommandEntry& e : kAtaCommands) {
        if (e.command != command)
            continue;
        if (e.feature == feature)
            return &e;
        if (e.feature == kAnyFeature && !any)
            any = &e;
    }
    return any;
}

} // namespace simulated
