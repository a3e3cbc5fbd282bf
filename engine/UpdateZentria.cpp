/*
 * Carries an image that already lies in the working copy to the drive and reports each outcome by
 * status code. SendImage leads: unless the drive counts as special, it has the headers checked and
 * the identity written in, then opens the drive, lets sendSegments transfer the bytes, waits as
 * the step demands and reports success. The image is finished in memory before the drive is
 * opened, so a refused one never reaches it. A helper that returns false has already sent its
 * failure status, so SendImage just returns; clearing busy is left to the step that called it.
 */
#include "engine/UpdateZentria.h"

#include "command/ReturnedStatus.h"
#include "engine/ImageNames.h"
#include "engine/QCDevice.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace zentria {

namespace {

// Models that build a new mapping table after the update.
constexpr const char* kMappingTableModels[] = {"PELDON", "GRISEN"};
constexpr int kProgressDialogSeconds = 100;
// Lies between the two readings of the clock's millisecond field that seed GenerateIdentity,
// giving that field time to move on.
constexpr unsigned long kIdentityPauseMs = 1;

// The name may stand anywhere in the model text and in either case, so "Peldon 512" matches as
// well as "PELDON".
bool buildsMappingTable(const QString& model) {
    for (const char* name : kMappingTableModels)
        if (model.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

// Headers, identity and personalisation of a drive that is not special;
// false (after its refusal) when the image cannot be taken.
bool prepareImage(QCDevice& engine, const StepKind& step, const DriveRecord& record, uint8_t* image,
                  uint32_t imageSize) {
    // Has to come first: DeviceHeader and Personalise below follow offsets and lengths taken from
    // the image itself and do not test them.
    const ImageFault fault = CheckHeaders(image, imageSize);
    if (fault != ImageFault::Fits) {
        RefuseImage(engine, step, fault);
        return false;
    }
    if (!IsPersonalisedVersion(DeviceHeader(image)))
        return true; // other versions go as they are
    Identity identity = IdentityOf(record);
    if (!HasOwnIdentity(identity))
        GenerateIdentity(
            identity, [] { return static_cast<uint32_t>(platform::clock().localTime().msec); },
            [&engine] { engine.WaitMs(kIdentityPauseMs); });
    Personalise(image, identity);
    return true;
}

// Whether the drive refused the segment it was sent: ERR or DF in the
// returned Status of the ATA form, the SCSI status of the frame.
bool segmentRefused(int transport, const uint8_t* frame, uint8_t ataStatus) {
    // Each transport returns its verdict in a different place: ataStatus is meaningful for ATA
    // alone, while the SCSI status is read from the header the request left at the front of the
    // frame.
    if (transport == TransportAta)
        return AtaStatusRefused(ataStatus);
    return DriveRefused(frame, TransportScsi);
}

// The segments; false after a failed one (the drive is then closed).
bool sendSegments(QCDevice& engine, const StepKind& step, const DriveRecord& record,
                  Buffers& buffers, uint32_t imageSize, bool special) {
    const int transport = record.transport;
    // The segment bytes are placed by the stored transport, the command
    // chooses its form by asking again: they must agree, or nothing goes.
    const DriveTransport asked = engine.commands.GetTransport(engine.driveHandle);
    const bool placeable = (transport == TransportAta || transport == TransportScsi) &&
                           asked == static_cast<DriveTransport>(transport);
    // The refusal itself happens in the loop: ok starts out false in the first round, which sends
    // the failure status and closes the drive. CheckSize has already turned away an empty image,
    // for which the loop would not run.
    if (!placeable)
        engine.log.Write(QString("%1: drive transport %2 is not the stored %3, nothing sent\r\n")
                             .arg(step.name)
                             .arg(static_cast<int>(asked))
                             .arg(transport));
    // Must agree with SegmentBufferBytes, which adds the same header room for SCSI only; otherwise
    // the copy below would overrun the buffer or land in the wrong place.
    const uint32_t dataAt = transport == TransportScsi ? kScsiHeaderRoom : 0;
    uint8_t* segment = buffers.segment.data();
    const uint8_t* working = buffers.working.data();

    uint32_t remainingBytes = imageSize;
    // Rounded up twice: a partial last sector counts as a whole one, and a partial last segment as
    // a whole segment.
    uint32_t remainingSectors = (imageSize + kSectorBytes - 1) / kSectorBytes;
    const int segmentCount =
        static_cast<int>((remainingSectors + kSegmentSectors - 1) / kSegmentSectors);
    uint32_t sentSectors = 0;
    // The same figure in every log line of a step, since the download step has waited for the
    // whole image before it gets here.
    const uint32_t bytesWritten = step.countsDownloadedBytes ? imageSize : 0;

    for (int index = 0; index < segmentCount; ++index) {
        const uint32_t sectors = std::min(remainingSectors, kSegmentSectors);
        const uint32_t bytes = std::min(remainingBytes, kSegmentBytes);
        // The buffer is reused, so this removes the previous segment and its returned header;
        // behind a short last segment the rest of the sector goes out as zeros.
        std::memset(segment, 0, buffers.segment.size());
        bool ok = placeable;
        if (ok) {
            std::memcpy(segment + dataAt, working + size_t(index) * kSegmentBytes, bytes);
            uint8_t ataStatus = 0;
            ok = engine.commands.DownloadZentriaMicrocode(
                engine.driveHandle, segment, static_cast<uint32_t>(buffers.segment.size()), sectors,
                sentSectors, index, segmentCount, special, &ataStatus);
            // A segment the drive refused fails the update as a failed request does.
            if (ok && segmentRefused(transport, segment, ataStatus)) {
                engine.log.Write(
                    QString("%1: segment %2 refused by the drive\r\n").arg(step.name).arg(index));
                ok = false;
            }
        }
        if (!ok)
            engine.SendStatus(StatusFirmwareFailed);
        engine.log.Write(QString("DownloadMicrocode ioctl write offset %1 bytesWritten=%2 "
                                 "segFileSize=%3 m_fileSize=%4\r\n")
                             .arg(sentSectors)
                             .arg(bytesWritten)
                             .arg(bytes)
                             .arg(static_cast<qint64>(engine.downloadSize.load())));
        // The counters move only after the log line, which therefore shows where this segment
        // began, while the progress status below reports the sectors sent including it.
        remainingBytes -= bytes;
        remainingSectors -= sectors;
        sentSectors += sectors;
        if (!ok) {
            engine.SendStatus(StatusFirmwareFailed);
            engine.CloseDrive();
            return false;
        }
        engine.SendStatus(StatusFirmwareProgress, static_cast<int>(sentSectors));
    }
    return true;
}

} // namespace

// On a model that builds a mapping table both steps wait 103000 ms in total: 103000 + 0 here,
// 100000 + 3000 for the download. On other models this step does not wait, and the download step
// waits 3000 ms.
const StepKind kPackageStep{
    "UpdateZentriaFromPackage", 103000, 0, false,
    "Firmware download successful, restart computer to complete firmware update."};
const StepKind kDownloadStep{
    "UpdateZentriaFromDownload", 100000, 3000, true,
    "Firmware download successful, shutdown and restart computer to complete firmware update."};

uint32_t SegmentBufferBytes(int transport) {
    return transport == TransportScsi ? kScsiHeaderRoom + kSegmentBytes : kSegmentBytes;
}

void RefuseImage(QCDevice& engine, const StepKind& step, ImageFault fault) {
    engine.log.Write(
        QString("%1: image refused, %2\r\n").arg(step.name, QLatin1String(Describe(fault))));
    engine.SendStatus(StatusFirmwareFailed);
}

void SendImage(QCDevice& engine, const StepKind& step, const DriveRecord& record, Buffers& buffers,
               uint32_t imageSize) {
    // A special drive gets its image byte for byte as supplied: neither header checks nor
    // personalisation apply, and only the size has been tested.
    const bool special = imagenames::IsSpecialZentriaDrive(record);
    if (!special && !prepareImage(engine, step, record, buffers.working.data(), imageSize))
        return;
    if (engine.OpenDrive(record.path) != 0) {
        engine.SendStatus(StatusDriveOpenFailed);
        engine.SendStatus(StatusFirmwareFailed);
        return;
    }
    // No CloseDrive on this path, because sendSegments has closed the drive after the failed
    // segment.
    if (!sendSegments(engine, step, record, buffers, imageSize, special))
        return;
    if (buildsMappingTable(record.model)) {
        engine.SendStatus(StatusBuildingMappingTable);
        emit engine.infoProgress(kProgressDialogSeconds);
        engine.WaitMs(step.mappingWaitMs);
    }
    if (step.closingWaitMs != 0)
        engine.WaitMs(step.closingWaitMs);
    // Sent only after both waits, and it rests on every segment having been accepted; the firmware
    // revision is not read back here.
    engine.SendStatus(StatusFirmwareComplete);
    emit engine.infoMessage(kMessageTitle, step.successText);
    engine.CloseDrive();
}

} // namespace zentria
