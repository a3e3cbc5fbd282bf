// WRITE BUFFER (3Bh), mode 07h (download microcode with offsets, save and
// activate): how the MERIN and DUVEK3 families take their BIOS image. The
// maker's drives keep the image and report its version (image bytes 9, 10
// and 11) at once in their INQUIRY data, bytes 45-47, where the program reads
// the BIOS version of these families.
//
// The parameter list length of the block is not compared with the transfer:
// the program sends its family's fixed length whatever the image size, and
// the drives take the frame's own length. Refused with CHECK CONDITION
// (ILLEGAL REQUEST, invalid field in CDB): another mode, a block that is not
// 10 bytes, no data, a buffer offset beyond what the drive holds, a drive of
// another maker.
#include "platform/simulated/FixedPurposeCommands.h"
#include "platform/simulated/MakerPlatform.h"
#include "platform/simulated/SenseData.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr size_t kCdbLength = 10;
constexpr int kModeByte = 1;
constexpr uint8_t kModeMask = 0x1F;
constexpr uint8_t kDownloadSaveActivate = 0x07;
constexpr int kBufferOffsetByte = 3; // 24 bits, big-endian, bytes 3-5
constexpr size_t kMaxImageBytes = 16u * 1024 * 1024;

// The INQUIRY vendor-specific bytes from byte 36 on (InquiryCommand.cpp).
constexpr char kVendorSpecificKey[] = "inquiry_vendor_specific";
constexpr size_t kVersionImageByte = 9;
constexpr size_t kVersionInquiryByte = 45 - 36;
constexpr size_t kVersionChars = 3;

void refuse(ScsiExchange& x) {
    checkCondition(x, descriptorSense(kSenseIllegalRequest, kAscInvalidFieldInCdb, kAscqNone));
}

void takeVersion(DriveState& drive) {
    const std::vector<uint8_t>& image = drive.fixed.writeBufferImage;
    if (image.size() < kVersionImageByte + kVersionChars)
        return;
    std::string& vendor = drive.description.extra[kVendorSpecificKey];
    if (vendor.size() < kVersionInquiryByte + kVersionChars)
        vendor.resize(kVersionInquiryByte + kVersionChars, ' ');
    for (size_t i = 0; i < kVersionChars; ++i)
        vendor[kVersionInquiryByte + i] = static_cast<char>(image[kVersionImageByte + i]);
}

} // namespace

bool writeBuffer(DriveCore& core, ScsiExchange& x, DWORD& /*error*/) {
    if (x.cdb.size() != kCdbLength || (x.cdb[kModeByte] & kModeMask) != kDownloadSaveActivate ||
        x.phase != DataPhase::Out || x.data.empty()) {
        refuse(x);
        return true;
    }
    if (x.fault && x.fault->kind == Fault::ErrorRegister) {
        checkCondition(x, descriptorSense(kSenseAbortedCommand, kAscNone, kAscqNone));
        return true;
    }
    const size_t offset = size_t(x.cdb[kBufferOffsetByte]) << 16 |
                          size_t(x.cdb[kBufferOffsetByte + 1]) << 8 |
                          size_t(x.cdb[kBufferOffsetByte + 2]);
    std::lock_guard<std::mutex> lock(core.stateMutex);
    DriveState& drive = core.state;
    std::vector<uint8_t>& image = drive.fixed.writeBufferImage;
    if (makerPlatform(drive.description) == MakerPlatform::None ||
        (offset != 0 && offset > image.size()) || offset + x.data.size() > kMaxImageBytes) {
        refuse(x);
        return true;
    }
    if (offset == 0)
        image.clear();
    if (image.size() < offset + x.data.size())
        image.resize(offset + x.data.size());
    std::copy(x.data.begin(), x.data.end(), image.begin() + offset);
    takeVersion(drive);
    x.transferred = x.data.size();
    return true;
}

} // namespace simulated
