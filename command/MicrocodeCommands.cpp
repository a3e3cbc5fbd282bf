// The firmware download of Sorvik-platform drives: DOWNLOAD MICROCODE (92h)
// with subcommand 03h (download with offsets, save for immediate and future
// use) in the caller's frame, one chunk per call, and the DEVICE RESET (08h)
// that makes the drive take the new firmware.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"
#include "command/SatPassThrough.h"

#include <cstring>

namespace {

using namespace frames;

// DOWNLOAD MICROCODE with offsets: the block count in count (low byte) and
// LBA low (next byte), the block offset in LBA mid (low) and LBA high (next).
constexpr uint8_t kDownloadMicrocode = 0x92;
constexpr uint8_t kDownloadWithOffsets = 0x03;
// Two register bytes carry each number.
constexpr uint32_t kMaxRegisterPair = 0xFFFF;

constexpr uint8_t kDeviceResetTaskFile[kTaskFileBytes] = {0x00, 0x00, 0x00, 0x00,
                                                          0x00, 0x00, 0x08, 0x00};
constexpr uint8_t kDeviceResetCdb[kSatCdbBytes] = {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};

constexpr ULONG kAtaTimeoutSeconds = 60;

// The text has no closing blank and the base is 15, so error 87 ends the line as "fail5c"; the
// SCSI form of the same text ends as "fail87".
constexpr fixed::ErrorLine kDownloadAtaLine{"DownloadMicrocode ERROR ioctl fail",
                                            errorlines::kDriveCommandBase};
constexpr fixed::ErrorLine kDownloadScsiLine{"DownloadMicrocode ERROR ioctl fail",
                                             errorlines::kDecimal};
constexpr fixed::ErrorLine kResetScsiLine{"Reset after download microcode failed. ERROR ioctl fail",
                                          errorlines::kDecimal};
constexpr fixed::ErrorLine kResetAtaLine{"Reset after download microcode failed. ERROR ioctl fail ",
                                         errorlines::kDecimal};

// The task file of one chunk; false when a number does not fit its registers.
bool downloadTaskFile(uint32_t blocks, uint32_t blockOffset, uint8_t* taskFile8) {
    // Checked before anything is written. The masks below would otherwise drop the upper bits, and
    // 10000h blocks would go out as a count of 0.
    if (blocks > kMaxRegisterPair || blockOffset > kMaxRegisterPair)
        return false;
    std::memset(taskFile8, 0, kTaskFileBytes);
    taskFile8[TaskFeatures] = kDownloadWithOffsets;
    // For 0140h blocks at offset 0280h the registers become count 40h, LBA low 01h, LBA mid 80h
    // and LBA high 02h.
    taskFile8[TaskCount] = blocks & 0xFF;
    taskFile8[TaskLbaLow] = (blocks >> 8) & 0xFF;
    taskFile8[TaskLbaMid] = blockOffset & 0xFF;
    taskFile8[TaskLbaHigh] = (blockOffset >> 8) & 0xFF;
    taskFile8[TaskCommand] = kDownloadMicrocode;
    return true;
}

} // namespace

// The caller places the chunk at byte 40 of the frame beforehand; only the header is written here.
// True means that the request went through, so the caller still has to look at the returned Status
// before sending the next chunk.
bool DriveCommands::DownloadMicrocodeAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize,
                                         uint32_t blocks, uint32_t blockOffset) {
    uint8_t taskFile[kTaskFileBytes];
    if (!downloadTaskFile(blocks, blockOffset, taskFile))
        return fixed::fail(log, kDownloadAtaLine, ERROR_INVALID_PARAMETER);
    // Widened before multiplying. The largest chunk, 65535 blocks, is 33553920 bytes, so the later
    // cast to ULONG loses nothing. With 128 blocks the data is 65536 bytes and the frame 65576.
    const uint64_t dataBytes = uint64_t(blocks) * kSectorBytes;
    const uint64_t frameBytes = kAtaHeaderBytes + dataBytes;
    if (!fixed::frameHolds(log, kDownloadAtaLine, ataFrame, frameSize, frameBytes))
        return false;
    fixed::putAtaHeader(ataFrame, {taskFile, ATA_FLAGS_DATA_OUT, static_cast<ULONG>(dataBytes),
                                   kAtaTimeoutSeconds, kAtaHeaderBytes});
    // The whole frame goes in but only the header comes back: the returned registers replace the
    // task file that was sent, and the chunk stays as it was. The header is therefore built anew
    // on each call.
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, ataFrame, frameBytes, kAtaHeaderBytes, log,
                       kDownloadAtaLine);
}

// Sends the same registers as the ATA form, but the chunk must start at byte 44 instead of 40, so
// a frame laid out for one transport does not fit the other. A chunk the drive refused can still
// give true, with the refusal in ScsiStatus.
bool DriveCommands::DownloadMicrocodeScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize,
                                          uint32_t blocks, uint32_t blockOffset) {
    uint8_t taskFile[kTaskFileBytes];
    if (!downloadTaskFile(blocks, blockOffset, taskFile))
        return fixed::fail(log, kDownloadScsiLine, ERROR_INVALID_PARAMETER);
    const uint64_t dataBytes = uint64_t(blocks) * kSectorBytes;
    const uint64_t frameBytes = kScsiHeaderBytes + dataBytes;
    if (!fixed::frameHolds(log, kDownloadScsiLine, scsiFrame, frameSize, frameBytes))
        return false;
    // A local block is enough, because putScsiHeader copies it into the frame before the request
    // is sent.
    uint8_t cdb[kSatCdbBytes];
    sat::buildCdb(sat::kPioDataOut, taskFile, cdb);
    fixed::putScsiHeader(scsiFrame,
                         {cdb, kSatCdbBytes, SCSI_IOCTL_DATA_OUT, static_cast<ULONG>(dataBytes),
                          kScsiTimeoutSeconds, kScsiHeaderBytes});
    return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, scsiFrame, frameBytes, kScsiHeaderBytes, log,
                       kDownloadScsiLine);
}

// Needs room for the header alone, so the frame of the last chunk can be used again. Its header is
// overwritten, and with it the answer to that chunk, which has to be read first.
bool DriveCommands::ResetAfterDownloadScsi(HANDLE drive, uint8_t* scsiFrame, uint32_t frameSize) {
    if (!fixed::frameHolds(log, kResetScsiLine, scsiFrame, frameSize, kScsiHeaderBytes))
        return false;
    fixed::putScsiHeader(scsiFrame, {kDeviceResetCdb, kSatCdbBytes, SCSI_IOCTL_DATA_OUT, 0,
                                     kScsiTimeoutSeconds, kScsiHeaderBytes});
    return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, scsiFrame, kScsiHeaderBytes,
                       kScsiHeaderBytes, log, kResetScsiLine);
}

bool DriveCommands::ResetAfterDownloadAta(HANDLE drive, uint8_t* ataFrame, uint32_t frameSize) {
    if (!fixed::frameHolds(log, kResetAtaLine, ataFrame, frameSize, kAtaHeaderBytes))
        return false;
    // No direction flag and a zero length: the reset moves no data, and both lengths of the
    // request are just the 40 header bytes.
    fixed::putAtaHeader(ataFrame,
                        {kDeviceResetTaskFile, 0, 0, kAtaTimeoutSeconds, kAtaHeaderBytes});
    return fixed::send(drive, IOCTL_ATA_PASS_THROUGH, ataFrame, kAtaHeaderBytes, kAtaHeaderBytes,
                       log, kResetAtaLine);
}
