// The firmware update of Sorvik-platform drives: the boot-drive rule, the
// diagnostic unlock, DOWNLOAD MICROCODE (subcommand 03h) in chunks of 64
// sectors at increasing block offsets, DEVICE RESET, and the revision check
// against IDENTIFY. The package step takes the image from a package entry,
// the download step from downloadedImage, chunk by chunk, by the wait rule.
//
// Every path ends the same way: 2000 ms wait, IDENTIFY, one final status,
// the drive closed, the chunk buffer and the image freed, busy cleared.
#include "command/ReturnedStatus.h"
#include "engine/QCDevice.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kTitle[] = "KYT Technology Ruvadur";
constexpr char kBootDriveText[] = "Firmware update is not supported on primary drive.";
constexpr char kUnlockFailedLine[] = "ERROR: DiagUnlock failed\r\n";

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kChunkBlocks = 64;
constexpr uint32_t kChunkBytes = kChunkBlocks * kSectorBytes; // 32,768
constexpr uint32_t kScsiHeaderRoom = 44;                      // SCSI_PASS_THROUGH
constexpr uint32_t kAtaHeaderRoom = 40;                       // ATA_PASS_THROUGH_EX

// The block offset travels in LBA mid and LBA high: 16 bits of sectors. A
// larger image would wrap onto its own start, so it is refused.
constexpr uint64_t kMaxImageBytes = uint64_t(0x10000) * kSectorBytes;

// The revision the image carries: 8 bytes at 256. A drive whose present
// revision begins with '1' takes them in reading order, every other drive
// with the bytes of each pair exchanged.
constexpr uint32_t kRevisionOffset = 256;
constexpr int kRevisionBytes = 8;
constexpr QChar kReadingOrderMark = QLatin1Char('1');
constexpr int kReadingOrder[kRevisionBytes] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int kPairsExchanged[kRevisionBytes] = {1, 0, 3, 2, 5, 4, 7, 6};

// IDENTIFY words 23-26, an ATA string: the first character of each pair in
// the high byte.
constexpr int kIdentifyRevisionByte = 46;
constexpr uint32_t kIdentifyBytes = 512;

constexpr unsigned long kSettleMs = 2000;

// The boot-drive rule: refused when the config ID begins with '2' or its
// second character is not '2'.
constexpr char kGeneration2 = '2';

bool RefusedAsBootDrive(const DriveRecord& record) {
    return record.isBootDrive &&
           (record.configId[0] == kGeneration2 || record.configId[1] != kGeneration2);
}

uint32_t HeaderRoomOf(int transport) {
    return transport == TransportScsi ? kScsiHeaderRoom : kAtaHeaderRoom;
}

// White space at the ends of a revision: 9-13, the blank, and the Unicode
// space, line and paragraph separators.
bool IsRevisionSpace(QChar c) {
    const ushort u = c.unicode();
    if ((u >= 9 && u <= 13) || u == ' ')
        return true;
    const QChar::Category cat = c.category();
    return cat == QChar::Separator_Space || cat == QChar::Separator_Line ||
           cat == QChar::Separator_Paragraph;
}

QString TrimRevision(const QString& text) {
    int begin = 0;
    int end = text.size();
    while (begin < end && IsRevisionSpace(text[begin]))
        ++begin;
    while (end > begin && IsRevisionSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The expected revision, from the image bytes as they lie in the chunk buffer
// (zero behind an image shorter than 264 bytes); a zero byte stays a character.
QString ExpectedRevision(const uint8_t* chunkData, const QString& presentFirmware) {
    const int* order = !presentFirmware.isEmpty() && presentFirmware[0] == kReadingOrderMark
                           ? kReadingOrder
                           : kPairsExchanged;
    QString text;
    for (int i = 0; i < kRevisionBytes; ++i)
        text += QChar(QLatin1Char(static_cast<char>(chunkData[kRevisionOffset + order[i]])));
    return text;
}

// The revision the drive reports: at most 8 characters, ending before the
// first zero byte.
QString ReportedRevision(const uint8_t* identify) {
    QString text;
    for (int i = 0; i < kRevisionBytes; ++i) {
        const uint8_t c = identify[kIdentifyRevisionByte + (i ^ 1)];
        if (c == 0)
            break;
        text += QChar(QLatin1Char(static_cast<char>(c)));
    }
    return text;
}

// Where a step's image bytes come from.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Copies image bytes [offset, offset + length) to out; false when they are
    // not to be had (the step then gives up).
    virtual bool Take(uint32_t offset, uint32_t length, uint8_t* out) = 0;
};

class PackageSource : public ImageSource {
public:
    explicit PackageSource(const PackageData& pair) : pair_(pair) {}
    bool Take(uint32_t offset, uint32_t length, uint8_t* out) override {
        // No data: an image the reader found too large to read.
        if (pair_.data == nullptr || offset > pair_.size || length > pair_.size - offset)
            return false;
        if (length > 0)
            std::memcpy(out, pair_.data + offset, length);
        return true;
    }

private:
    const PackageData& pair_;
};

class DownloadSource : public ImageSource {
public:
    explicit DownloadSource(QCDevice& engine) : engine_(engine) {}
    bool Take(uint32_t offset, uint32_t length, uint8_t* out) override {
        const int64_t end = int64_t(offset) + length;
        return engine_.WaitForDownloadedImage(end) &&
               engine_.downloadedImage.Copy(offset, length, out);
    }

private:
    QCDevice& engine_;
};

// One run of the procedure; the step that owns it supplies the image.
class SorvikUpdate {
public:
    explicit SorvikUpdate(QCDevice& engine) : e_(engine) {}
    SorvikUpdate(const SorvikUpdate&) = delete;
    SorvikUpdate& operator=(const SorvikUpdate&) = delete;

    // The record of the request; false (the step failed) when there is none.
    // The record of the request, taken with the identity check; false (the
    // step failed, after the check's line) when the drive changed since.
    bool TakeRecord(const char* stepName) {
        if (!e_.CheckRequestedDrive(stepName, &record_))
            failed_ = true;
        return !failed_;
    }

    // The boot-drive rule, with its message and status.
    bool Refuse() {
        if (!RefusedAsBootDrive(record_))
            return false;
        emit e_.infoMessage(kTitle, kBootDriveText);
        e_.SendStatus(StatusFirmwareFailed);
        failed_ = true;
        return true;
    }

    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }

    // Buffer, open, unlock, chunks and reset.
    void Send(ImageSource& source, uint32_t imageSize) {
        const int transport = record_.transport;
        if (transport != TransportScsi && transport != TransportAta) {
            failed_ = true;
            return;
        }
        if (imageSize > kMaxImageBytes) {
            e_.log.Write(
                QString("UpdateFirmware: image of %1 bytes is too large\r\n").arg(imageSize));
            failed_ = true;
            return;
        }
        headerRoom_ = HeaderRoomOf(transport);
        bufferSize_ = headerRoom_ + kChunkBytes;
        buffer_ = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bufferSize_));
        if (buffer_ == nullptr) {
            failed_ = true;
            return;
        }
        if (e_.OpenDrive(record_.path) != 0) {
            e_.SendStatus(StatusDriveOpenFailed);
            failed_ = true;
            return;
        }
        opened_ = true;
        if (e_.DiagUnlock()) {
            e_.log.Write(kUnlockFailedLine);
            failed_ = true;
            return;
        }
        SendChunks(source, imageSize, static_cast<DriveTransport>(transport));
        if (!failed_)
            Reset(static_cast<DriveTransport>(transport));
    }

    // The end of every path: final status, then everything released.
    void Finish() {
        e_.WaitMs(kSettleMs);
        uint8_t identify[kIdentifyBytes] = {};
        const bool identifyRead = e_.ReadIdentify(identify) == 0;
        bool complete = false;
        if (!failed_ && identifyRead)
            complete = TrimRevision(expected_) == TrimRevision(ReportedRevision(identify));
        e_.SendStatus(complete ? StatusFirmwareComplete : StatusFirmwareFailed);
        if (opened_)
            e_.CloseDrive();
        if (buffer_ != nullptr)
            HeapFree(GetProcessHeap(), 0, buffer_);
        buffer_ = nullptr;
    }

private:
    void SendChunks(ImageSource& source, uint32_t imageSize, DriveTransport transport) {
        uint32_t remainingBytes = imageSize;
        uint32_t remainingSectors = (imageSize + kSectorBytes - 1) / kSectorBytes;
        uint32_t blockOffset = 0;
        int chunk = 1;
        uint8_t* data = buffer_ + headerRoom_;
        while (remainingSectors > 0) {
            const uint32_t chunkSize = std::min(remainingBytes, kChunkBytes);
            const uint32_t blocks = std::min(remainingSectors, kChunkBlocks);
            std::memset(buffer_, 0, bufferSize_);
            if (!source.Take(imageSize - remainingBytes, chunkSize, data)) {
                e_.SendStatus(StatusMicrocodeReadError);
                failed_ = true;
                return;
            }
            if (chunk == 1)
                expected_ = ExpectedRevision(data, record_.firmware);
            const bool sent = transport == TransportScsi
                                  ? e_.commands.DownloadMicrocodeScsi(
                                        e_.driveHandle, buffer_, bufferSize_, blocks, blockOffset)
                                  : e_.commands.DownloadMicrocodeAta(
                                        e_.driveHandle, buffer_, bufferSize_, blocks, blockOffset);
            // A chunk the drive refused is as lost as one that never went out.
            if (!sent || DriveRefused(buffer_, transport)) {
                e_.SendStatus(StatusFirmwareFailed);
                failed_ = true;
            }
            e_.log.Write(QString("DownloadMicrocode ioctl write offset %1\r\n").arg(blockOffset));
            remainingBytes -= chunkSize;
            blockOffset += blocks;
            e_.SendStatus(StatusFirmwareProgress, static_cast<int>(blockOffset));
            if (failed_)
                return;
            remainingSectors -= blocks;
            ++chunk;
        }
    }

    // Judged only by whether the request went through: a drive answers the
    // reset with its signature (Error 01h, ERR clear), and one without the
    // PACKET feature set may abort it while it activates the new firmware.
    // The revision read after the settle wait decides the update.
    void Reset(DriveTransport transport) {
        std::memset(buffer_, 0, bufferSize_);
        const bool sent =
            transport == TransportScsi
                ? e_.commands.ResetAfterDownloadScsi(e_.driveHandle, buffer_, bufferSize_)
                : e_.commands.ResetAfterDownloadAta(e_.driveHandle, buffer_, bufferSize_);
        if (!sent)
            failed_ = true;
    }

    QCDevice& e_;
    DriveRecord record_;
    bool failed_ = false;
    bool opened_ = false;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint32_t headerRoom_ = 0;
    QString expected_; // empty until chunk 1 was taken
};

} // namespace

void QCDevice::UpdateFirmwareFromPackage() {
    SorvikUpdate update(*this);
    PackageData pair; // null and 0 until the reader fills it
    // Nothing goes to a drive that is not the one the request was made for.
    if (!update.TakeRecord("UpdateFirmwareFromPackage")) {
        update.Fail();
    } else {
        const bool refused = update.Refuse();
        // The entry is read even after a refusal (its failure adds its code).
        // An image too large to send is not read: Send refuses it by its size
        // before it takes a byte.
        const PackageRead read = ReadPackageEntry(firmwarePackagePath, pair, firmwareEntryName,
                                                  static_cast<uint32_t>(kMaxImageBytes));
        if (read == PackageRead::Failed)
            update.Fail();
        if (!refused && !update.Failed()) {
            PackageSource source(pair);
            update.Send(source, pair.size);
        }
    }
    update.Finish();
    std::free(pair.data);
    busy = false;
}

void QCDevice::UpdateFirmwareFromDownload() {
    SorvikUpdate update(*this);
    if (!update.TakeRecord("UpdateFirmwareFromDownload")) {
        update.Fail();
    } else if (!update.Refuse()) {
        DownloadSource source(*this);
        update.Send(source, static_cast<uint32_t>(downloadSize.load() & 0xFFFFFFFFu));
    }
    update.Finish();
    busy = false;
}
