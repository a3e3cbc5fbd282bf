// The two BIOS downloads, each from the caller's SCSI frame with the image
// behind the header: the whole image by WRITE BUFFER (MERIN and DUVEK3
// families) or 184 sectors by the vendor command B0h (every other family).
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"

namespace {

using namespace frames;

// WRITE BUFFER, mode 07h (download microcode with offsets, save and
// activate), buffer ID 0Ah, buffer offset 0. The parameter list length is
// the family's fixed 037C20h (228,384 bytes), whatever the image size: only
// DataTransferLength follows the size.
constexpr UCHAR kWriteBufferCdbBytes = 10;
constexpr uint8_t kMerinWriteBufferCdb[kWriteBufferCdbBytes] = {0x3B, 0x07, 0x0A, 0x00, 0x00,
                                                                0x00, 0x03, 0x7C, 0x20, 0x00};
// Vendor command B0h: features D6h, count B8h (184 sectors), LBA low AAh,
// LBA mid 98h, device E0h.
constexpr uint8_t kBiosDownloadCdb[kSatCdbBytes] = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0xB8, 0x00,
                                                    0xAA, 0x00, 0x98, 0x00, 0x00, 0xE0, 0xB0, 0x00};

constexpr fixed::ErrorLine kMerinLine{"Download Merin Microcode ERROR ioctl fail ",
                                      errorlines::kDecimal};
constexpr fixed::ErrorLine kBiosLine{"Download BIOS to drive ERROR ioctl fail ",
                                     errorlines::kDecimal};

bool sendImage(HANDLE drive, DeviceLog* log, const fixed::ErrorLine& line, const uint8_t* cdb,
               UCHAR cdbLength, uint8_t* scsiFrame, uint32_t frameSize, uint32_t imageSize) {
    const uint64_t frameBytes = uint64_t(kScsiHeaderBytes) + imageSize;
    if (!fixed::frameHolds(log, line, scsiFrame, frameSize, frameBytes))
        return false;
    fixed::putScsiHeader(scsiFrame, {cdb, cdbLength, SCSI_IOCTL_DATA_OUT, imageSize,
                                     kScsiTimeoutSeconds, kScsiHeaderBytes});
    return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, scsiFrame, frameBytes, kScsiHeaderBytes, log,
                       line);
}

} // namespace

bool DriveCommands::DownloadMerinMicrocode(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                                           uint32_t imageSize) {
    return sendImage(drive, log, kMerinLine, kMerinWriteBufferCdb, kWriteBufferCdbBytes, scsiFrame,
                     frameSize, imageSize);
}

bool DriveCommands::DownloadBiosToDrive(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                                        uint32_t imageSize) {
    return sendImage(drive, log, kBiosLine, kBiosDownloadCdb, kSatCdbBytes, scsiFrame, frameSize,
                     imageSize);
}
