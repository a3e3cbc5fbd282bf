// INQUIRY (12h): the standard data a SAT translator makes from IDENTIFY.
#include "platform/simulated/IdentifyText.h"
#include "platform/simulated/ScsiCommand.h"
#include "platform/simulated/SenseData.h"

#include <algorithm>
#include <cstring>

namespace simulated {

namespace {

constexpr size_t kInquiryCdbLength = 6;
constexpr uint8_t kEvpdBit = 0x01;
constexpr int kPageCodeByte = 2;
constexpr int kAllocationLengthByte = 3; // 16 bits, big-endian, bytes 3-4

constexpr size_t kStandardBytes = 36;
constexpr size_t kMaxVendorSpecificBytes = 20; // bytes 36-55
constexpr uint8_t kPeripheralDirectAccess = 0x00;
constexpr uint8_t kVersionSpc3 = 0x05;
constexpr uint8_t kResponseFormat2 = 0x02;
constexpr int kVendorOffset = 8, kVendorBytes = 8;
constexpr int kProductOffset = 16, kProductBytes = 16;
constexpr int kRevisionOffset = 32, kRevisionBytes = 4;
constexpr char kSatVendor[] = "ATA     ";

// Vendor-specific bytes from byte 36 on, for drives whose firmware puts
// facts there (a later command reads them).
constexpr char kVendorSpecificKey[] = "inquiry_vendor_specific";

void putText(std::vector<uint8_t>& data, int offset, int length, const std::string& text) {
    for (int i = 0; i < length; ++i)
        data[offset + i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
}

std::vector<uint8_t> standardData(const DriveDescription& d) {
    std::vector<uint8_t> data(kStandardBytes, 0);
    data[0] = kPeripheralDirectAccess;
    data[2] = kVersionSpc3;
    data[3] = kResponseFormat2;
    putText(data, kVendorOffset, kVendorBytes, kSatVendor);
    putText(data, kProductOffset, kProductBytes, ataString(d.identify, kModelWord, kModelWords));
    // As libata does: the last four characters of the firmware revision,
    // or the first four when those are blank.
    const std::string firmware = ataString(d.identify, kFirmwareWord, kFirmwareWords);
    std::string revision = firmware.substr(4, 4);
    if (revision == "    ")
        revision = firmware.substr(0, 4);
    putText(data, kRevisionOffset, kRevisionBytes, revision);

    auto vendor = d.extra.find(kVendorSpecificKey);
    if (vendor != d.extra.end()) {
        const size_t n = std::min(vendor->second.size(), kMaxVendorSpecificBytes);
        data.insert(data.end(), vendor->second.begin(), vendor->second.begin() + n);
    }
    data[4] = static_cast<uint8_t>(data.size() - 5); // additional length
    return data;
}

} // namespace

bool inquiry(DriveCore& core, ScsiExchange& x, DWORD& error) {
    if (x.cdb.size() < kInquiryCdbLength || (x.cdb[1] & kEvpdBit) || x.cdb[kPageCodeByte] != 0) {
        // Only the standard data; no vital product data pages.
        checkCondition(x, descriptorSense(kSenseIllegalRequest, kAscInvalidFieldInCdb, kAscqNone));
        return true;
    }
    if (x.fault && x.fault->kind == Fault::ErrorRegister) {
        checkCondition(x, descriptorSense(kSenseAbortedCommand, kAscNone, kAscqNone));
        return true;
    }
    std::vector<uint8_t> data;
    {
        std::lock_guard<std::mutex> lock(core.stateMutex);
        data = standardData(core.state.description);
    }
    const size_t allocation =
        (x.cdb[kAllocationLengthByte] << 8) | x.cdb[kAllocationLengthByte + 1];
    if (x.phase != DataPhase::In)
        return true; // nothing asked for, nothing moves
    const size_t n = std::min({data.size(), allocation, x.data.size()});
    std::memcpy(x.data.data(), data.data(), n);
    x.transferred = n;
    if (x.fault && x.fault->kind == Fault::Garbage)
        fillGarbage(x.data.data(), n);
    return true;
}

} // namespace simulated
