// The vendor identity reads, each in a frame of the command's own: the
// Zentria-platform revision (vendor command FEh), the SCSI INQUIRY standard
// data and the BIOS identity sector (vendor command B0h).
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"
#include "command/HeapFrame.h"

#include <cstring>

namespace {

using namespace frames;

constexpr size_t kRevisionBytes = 8;

// Vendor command FEh, features 04h: the revision in the first 8 bytes of one
// sector. The SCSI form counts one sector; the ATA form leaves the count 0.
constexpr uint8_t kZentriaRevisionCdb[kSatCdbBytes] = {
    0x85, 0x08, 0x0E, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00};
constexpr uint8_t kZentriaRevisionTaskFile[kTaskFileBytes] = {0x04, 0x00, 0x00, 0x00,
                                                              0x00, 0x00, 0xFE, 0x00};
constexpr ULONG kZentriaRevisionAtaTimeout = 50;

// INQUIRY, standard data, allocation length 60, into a one-sector transfer.
constexpr UCHAR kInquiryCdbBytes = 6;
constexpr uint8_t kInquiryCdb[kInquiryCdbBytes] = {0x12, 0x00, 0x00, 0x00, 0x3C, 0x00};

// Vendor command B0h: features D6h, count 1, LBA low AAh, LBA mid E1h. The
// block is the data-out form although the sector comes from the drive.
constexpr uint8_t kBiosIdCdb[kSatCdbBytes] = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00,
                                              0xAA, 0x00, 0xE1, 0x00, 0x00, 0x00, 0xB0, 0x00};

constexpr fixed::ErrorLine kZentriaRevisionLine{"GetZentriaRevision fail ", errorlines::kDecimal};
constexpr fixed::ErrorLine kIdentifyDataLine{"GetIdentifyData fail ", errorlines::kDecimal};
constexpr fixed::ErrorLine kBiosIdLine{"GetVestralinBIOSId fail ", errorlines::kDecimal};

// One sector read through SCSI_PASS_THROUGH in a 556-byte frame of the
// command's own, the whole frame in and out; on success the first outBytes
// data bytes go to out.
bool scsiSectorRead(HANDLE drive, DeviceLog* log, const fixed::ErrorLine& line, const uint8_t* cdb,
                    UCHAR cdbLength, uint8_t* out, size_t outBytes) {
    if (out == nullptr)
        return fixed::fail(log, line, ERROR_INVALID_PARAMETER);
    HeapFrame frame(kScsiFrameBytes);
    if (!frame)
        return fixed::fail(log, line, ERROR_NOT_ENOUGH_MEMORY);
    fixed::putScsiHeader(frame.data(), {cdb, cdbLength, SCSI_IOCTL_DATA_IN, kSectorBytes,
                                        kScsiTimeoutSeconds, kScsiHeaderBytes});
    if (!fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, frame.data(), kScsiFrameBytes, kScsiFrameBytes,
                     log, line))
        return false;
    std::memcpy(out, frame.data() + kScsiHeaderBytes, outBytes);
    return true;
}

// The ATA form: ATA_PASS_THROUGH_DIRECT over a sector buffer of the command's
// own. The structure has its native size (48 bytes on a 64-bit build).
bool ataRevisionRead(HANDLE drive, DeviceLog* log, uint8_t* revision8) {
    HeapFrame sector(kSectorBytes);
    if (!sector)
        return fixed::fail(log, kZentriaRevisionLine, ERROR_NOT_ENOUGH_MEMORY);
    ATA_PASS_THROUGH_DIRECT direct{};
    direct.Length = sizeof direct;
    direct.AtaFlags = ATA_FLAGS_DATA_IN;
    direct.DataTransferLength = kSectorBytes;
    direct.TimeOutValue = kZentriaRevisionAtaTimeout;
    direct.DataBuffer = sector.data();
    std::memcpy(direct.CurrentTaskFile, kZentriaRevisionTaskFile, kTaskFileBytes);
    DWORD returned = 0;
    if (!DeviceIoControl(drive, IOCTL_ATA_PASS_THROUGH_DIRECT, &direct, sizeof direct, &direct,
                         sizeof direct, &returned, nullptr))
        return fixed::fail(log, kZentriaRevisionLine, GetLastError());
    std::memcpy(revision8, sector.data(), kRevisionBytes);
    return true;
}

} // namespace

bool DriveCommands::GetZentriaRevision(HANDLE drive, uint8_t* revision8) {
    const DriveTransport transport = GetTransport(drive);
    if (transport == TransportScsi)
        return scsiSectorRead(drive, log, kZentriaRevisionLine, kZentriaRevisionCdb, kSatCdbBytes,
                              revision8, kRevisionBytes);
    if (transport != TransportAta)
        return false; // no pass-through: nothing is sent
    if (revision8 == nullptr)
        return fixed::fail(log, kZentriaRevisionLine, ERROR_INVALID_PARAMETER);
    return ataRevisionRead(drive, log, revision8);
}

bool DriveCommands::GetIdentifyData(HANDLE drive, uint8_t* inquiry512) {
    return scsiSectorRead(drive, log, kIdentifyDataLine, kInquiryCdb, kInquiryCdbBytes, inquiry512,
                          kSectorBytes);
}

bool DriveCommands::GetVestralinBIOSId(HANDLE drive, uint8_t* biosId512) {
    return scsiSectorRead(drive, log, kBiosIdLine, kBiosIdCdb, kSatCdbBytes, biosId512,
                          kSectorBytes);
}
