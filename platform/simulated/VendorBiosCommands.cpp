#include "platform/simulated/VendorBiosCommands.h"

#include "platform/simulated/DriveCore.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr char kVersionKey[] = "bios_version";
constexpr char kIdKey[] = "bios_id";
constexpr char kSectorKey[] = "bios_id.bin";

// The identity sector: version characters at 4-6, a separator the program
// skips at 7, the BIOS ID at 8-11; an erased BIOS area reads FFh.
constexpr size_t kVersionByte = 4;
constexpr size_t kVersionChars = 3;
constexpr size_t kSeparatorByte = 7;
constexpr size_t kIdByte = 8;
constexpr size_t kIdChars = 4;
constexpr uint8_t kErased = 0xFF;
constexpr char kVersionSeparator = '.';

// Where the program reads the versions of an image of the sector form.
constexpr size_t kImageVersionBytes[kVersionChars] = {6, 8, 10};
constexpr size_t kImageIdHigh = 35, kImageIdLow = 34;
constexpr size_t kImageFieldsEnd = 36;
constexpr char kHexDigits[] = "0123456789abcdef";

// The registers that choose the function (LBA low and mid), and the rest.
constexpr uint8_t kBiosLbaLow = 0xAA;
constexpr uint8_t kIdentityLbaMid = 0xE1;
constexpr uint8_t kIdentityCount = 1;
constexpr uint8_t kDownloadLbaMid = 0x98;
constexpr uint8_t kDownloadCount = 0xB8; // 184 sectors

Sector identityFromFacts(const std::string& version, const std::string& id) {
    Sector s{};
    if (version.empty()) {
        std::fill(s.begin() + kVersionByte, s.begin() + kIdByte + kIdChars, kErased);
        return s;
    }
    size_t at = kVersionByte;
    for (char c : version)
        if (c != kVersionSeparator && at < kVersionByte + kVersionChars)
            s[at++] = static_cast<uint8_t>(c);
    s[kSeparatorByte] = kVersionSeparator;
    for (size_t i = 0; i < kIdChars && i < id.size(); ++i)
        s[kIdByte + i] = static_cast<uint8_t>(id[i]);
    return s;
}

BiosState& biosState(DriveState& drive) {
    BiosState& b = drive.fixed.bios;
    if (b.factsRead)
        return b;
    b.factsRead = true;
    const auto& extra = drive.description.extra;
    auto sector = extra.find(kSectorKey);
    auto version = extra.find(kVersionKey);
    if (sector != extra.end() && sector->second.size() >= kSectorBytes) {
        b.present = true;
        std::copy_n(sector->second.begin(), kSectorBytes, b.identity.begin());
    } else if (version != extra.end()) {
        b.present = true;
        auto id = extra.find(kIdKey);
        b.identity = identityFromFacts(version->second, id != extra.end() ? id->second : "");
    }
    return b;
}

// The drive's BIOS version after a download, read from the image as the
// program reads it.
void takeVersion(BiosState& b) {
    if (b.image.size() < kImageFieldsEnd)
        return;
    for (size_t i = 0; i < kVersionChars; ++i)
        b.identity[kVersionByte + i] =
            static_cast<uint8_t>(kHexDigits[b.image[kImageVersionBytes[i]] & 0x0F]);
    b.identity[kSeparatorByte] = kVersionSeparator;
    const uint8_t id[2] = {b.image[kImageIdHigh], b.image[kImageIdLow]};
    for (size_t i = 0; i < 2; ++i) {
        b.identity[kIdByte + 2 * i] = static_cast<uint8_t>(kHexDigits[id[i] >> 4]);
        b.identity[kIdByte + 2 * i + 1] = static_cast<uint8_t>(kHexDigits[id[i] & 0x0F]);
    }
}

void identityRead(DriveState& drive, AtaExchange& x) {
    BiosState& b = biosState(drive);
    // The frame's direction decides, whatever the protocol of the block said.
    if (!b.present || x.phase != DataPhase::In || x.in.count != kIdentityCount ||
        x.data.size() < kSectorBytes) {
        abortCommand(x);
        return;
    }
    std::copy(b.identity.begin(), b.identity.end(), x.data.begin());
    x.transferred = kSectorBytes;
}

void biosDownload(DriveState& drive, AtaExchange& x) {
    BiosState& b = biosState(drive);
    // The length is the frame's, whatever the count register says.
    if (!b.present || x.phase != DataPhase::Out || x.in.count != kDownloadCount || x.data.empty()) {
        abortCommand(x);
        return;
    }
    b.image = x.data;
    takeVersion(b);
    x.transferred = x.data.size();
}

struct VendorB0Function {
    uint8_t lbaLow;
    uint8_t lbaMid;
    const char* name;
    void (*run)(DriveState& drive, AtaExchange& x);
};
constexpr VendorB0Function kFunctions[] = {
    {kBiosLbaLow, kIdentityLbaMid, "BIOS identity read", identityRead},
    {kBiosLbaLow, kDownloadLbaMid, "BIOS download", biosDownload},
};

} // namespace

void vendorB0Write(DriveState& drive, AtaExchange& x) {
    for (const VendorB0Function& f : kFunctions) {
        if (f.lbaLow == x.in.lbaLow && f.lbaMid == x.in.lbaMid) {
            f.run(drive, x);
            return;
        }
    }
    abortCommand(x);
}

} // namespace simulated
