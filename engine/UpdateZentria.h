// What the two firmware update steps of Zentria-platform drives share: the
// refusals, the buffers and the road from an image in the working copy to
// the drive (headers, identity, segments, mapping-table wait, success).
#pragma once

#include "command/HeapFrame.h"
#include "engine/DriveRecord.h"
#include "engine/UpdateZentriaImage.h"

#include <cstdint>

class QCDevice;

namespace zentria {

// Where the two steps differ.
struct StepKind {
    const char* name;            // of the step, in log lines
    unsigned long mappingWaitMs; // PELDON and GRISEN drives
    unsigned long closingWaitMs; // every drive, after the mapping wait
    bool countsDownloadedBytes;  // bytesWritten= is the image size, else 0
    const char* successText;
};

extern const StepKind kPackageStep;
extern const StepKind kDownloadStep;

constexpr char kMessageTitle[] = "KYT Technology Ruvadur";
constexpr char kBootDriveText[] = "Firmware update is not supported on primary drive.";

// The segment buffer's size for the transport the scan stored: room for the
// SCSI pass-through header in front of a segment on the SCSI form.
uint32_t SegmentBufferBytes(int transport);

// Logs why an image cannot be taken and sends StatusFirmwareFailed.
void RefuseImage(QCDevice& engine, const StepKind& step, ImageFault fault);

// The two buffers of one step, zero-filled, freed with the step.
struct Buffers {
    explicit Buffers(int transport)
        : segment(SegmentBufferBytes(transport)), working(kWorkingCopyBytes) {}
    explicit operator bool() const { return segment && working; }
    HeapFrame segment;
    HeapFrame working;
};

// Sends the image of imageSize bytes (CheckSize accepted it) at the start of
// the working copy to the drive of record, from the header checks to the
// success message, with every status code on the way.
void SendImage(QCDevice& engine, const StepKind& step, const DriveRecord& record, Buffers& buffers,
               uint32_t imageSize);

} // namespace zentria
