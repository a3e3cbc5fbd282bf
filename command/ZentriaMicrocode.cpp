// The segmented microcode download of Zentria-platform drives: one segment of
// up to 256 sectors per call with DOWNLOAD MICROCODE (92h), whose features
// register carries the standard subcommand 03h or a vendor subcommand F0h-F3h
// chosen by the segment's place in the image.
#include "command/DriveCommands.h"
#include "command/ErrorLines.h"
#include "command/FixedFrames.h"
#include "command/SatPassThrough.h"

#include <cstring>
#include <iterator>

namespace {

using namespace frames;

constexpr uint8_t kDownloadMicrocode = 0x92;
// The ATA form names its device: LBA mode bit set.
constexpr uint8_t kAtaDevice = 0x40;
constexpr USHORT kAtaFlags = ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT; // 5
constexpr ULONG kAtaTimeoutSeconds = 20;
// The block count goes in count and LBA low.
constexpr uint32_t kMaxBlocks = 0xFFFF;

constexpr fixed::ErrorLine kScsiLine{"Download Zentria Microcode ERROR SCSI fail ",
                                     errorlines::kDecimal};
constexpr fixed::ErrorLine kAtaLine{"Download Zentria Microcode ERROR SATA fail ",
                                    errorlines::kDecimal};

enum class Place { Only, First, Middle, Last };

// The subcommand of each place. The SCSI form ignores the special flag.
struct SubcommandRow {
    Place place;
    uint8_t scsi;
    uint8_t ataPlain;
    uint8_t ataSpecial;
};
constexpr SubcommandRow kSubcommands[] = {
    {Place::Only, 0xF1, 0xF1, 0xF3},
    {Place::First, 0xF1, 0xF1, 0xF1},
    {Place::Middle, 0x03, 0x03, 0xF0},
    {Place::Last, 0xF3, 0xF3, 0xF2},
};

// First means index 0, last index count - 1; first is tested before last.
Place placeOf(int index, int count) {
    if (index == 0)
        return count == 1 ? Place::Only : Place::First;
    if (index == count - 1)
        return Place::Last;
    return Place::Middle;
}

// The rows stand in the order of Place.
constexpr bool rowsInPlaceOrder() {
    for (size_t i = 0; i < std::size(kSubcommands); ++i)
        if (static_cast<size_t>(kSubcommands[i].place) != i)
            return false;
    return true;
}
static_assert(rowsInPlaceOrder(), "one subcommand row per place, in order");

uint8_t subcommand(DriveTransport transport, int index, int count, bool special) {
    const SubcommandRow& row = kSubcommands[static_cast<size_t>(placeOf(index, count))];
    if (transport == TransportScsi)
        return row.scsi;
    return special ? row.ataSpecial : row.ataPlain;
}

// F c0 c1 00 s <device> 92 00: the block count over count and LBA low, the
// low byte of the segment index in LBA high.
void segmentTaskFile(uint8_t features, uint32_t blocks, int index, uint8_t device,
                     uint8_t* taskFile8) {
    std::memset(taskFile8, 0, kTaskFileBytes);
    taskFile8[TaskFeatures] = features;
    taskFile8[TaskCount] = blocks & 0xFF;
    taskFile8[TaskLbaLow] = (blocks >> 8) & 0xFF;
    taskFile8[TaskLbaHigh] = static_cast<uint8_t>(index & 0xFF);
    taskFile8[TaskDevice] = device;
    taskFile8[TaskCommand] = kDownloadMicrocode;
}

} // namespace

bool DriveCommands::DownloadZentriaMicrocode(HANDLE drive, uint8_t* buffer, uint32_t bufferSize,
                                             uint32_t blocks, uint32_t /*blockOffset*/,
                                             int segmentIndex, int segmentCount, bool special,
                                             uint8_t* returnedStatus) {
    const DriveTransport transport = GetTransport(drive);
    if (transport != TransportScsi && transport != TransportAta)
        return false; // no pass-through: nothing is sent
    const fixed::ErrorLine& line = transport == TransportScsi ? kScsiLine : kAtaLine;
    if (blocks > kMaxBlocks)
        return fixed::fail(log, line, ERROR_INVALID_PARAMETER);
    const uint64_t dataBytes = uint64_t(blocks) * kSectorBytes;
    const uint8_t features = subcommand(transport, segmentIndex, segmentCount, special);
    uint8_t taskFile[kTaskFileBytes];

    if (transport == TransportScsi) {
        // The caller's SCSI frame, with the segment behind the header.
        const uint64_t frameBytes = kScsiHeaderBytes + dataBytes;
        if (!fixed::frameHolds(log, line, buffer, bufferSize, frameBytes))
            return false;
        segmentTaskFile(features, blocks, segmentIndex, 0, taskFile);
        uint8_t cdb[kSatCdbBytes];
        sat::buildCdb(sat::kPioDataOut, taskFile, cdb);
        fixed::putScsiHeader(buffer,
                             {cdb, kSatCdbBytes, SCSI_IOCTL_DATA_OUT, static_cast<ULONG>(dataBytes),
                              kScsiTimeoutSeconds, kScsiHeaderBytes});
        return fixed::send(drive, IOCTL_SCSI_PASS_THROUGH, buffer, frameBytes, kScsiHeaderBytes,
                           log, line);
    }

    // The ATA form: the buffer is the segment itself, reached by address from
    // a structure of the command's own (native size, 48 bytes on 64-bit).
    if (!fixed::frameHolds(log, line, buffer, bufferSize, dataBytes))
        return false;
    segmentTaskFile(features, blocks, segmentIndex, kAtaDevice, taskFile);
    ATA_PASS_THROUGH_DIRECT direct{};
    direct.Length = sizeof direct;
    direct.AtaFlags = kAtaFlags;
    direct.DataTransferLength = static_cast<ULONG>(dataBytes);
    direct.TimeOutValue = kAtaTimeoutSeconds;
    direct.DataBuffer = buffer;
    std::memcpy(direct.CurrentTaskFile, taskFile, kTaskFileBytes);
    DWORD returned = 0;
    if (!DeviceIoControl(drive, IOCTL_ATA_PASS_THROUGH_DIRECT, &direct, sizeof direct, &direct,
                         sizeof direct, &returned, nullptr))
        return fixed::fail(log, line, GetLastError());
    if (returnedStatus != nullptr)
        *returnedStatus = direct.CurrentTaskFile[TaskStatus];
    return true;
}
