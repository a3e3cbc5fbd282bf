// The BIOS update: the image from a package entry or from downloadedImage,
// the version gates, the equal-version question, and the image sent whole by
// WRITE BUFFER (MERIN, DUVEK3) or as 184 sectors by the vendor command (every
// other family). Both steps end the same way: one final status, the buffer
// and the image freed, the drive closed, biosDownloadPending and busy cleared.
#include "command/ReturnedStatus.h"
#include "engine/QCDevice.h"

#include <QChar>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kTitle[] = "KYT Technology Ruvadur";
constexpr char kBootDriveText[] = "BIOS update is not supported on primary drive.";
constexpr char kDriverText[] =
    "Driver update required before BIOS update!\n\rPlease install latest Windows driver first!";
constexpr char kIdDiffersText[] = "BIOS File is not available";
constexpr char kQuestionText[] =
    "Drive has most recent BIOS!\n\rPress OK to update anyway or Cancel to exit";
constexpr char kCompleteText[] =
    "BIOS download successful, restart computer to complete BIOS update procedure.";

constexpr uint32_t kHeaderRoom = 44;         // SCSI_PASS_THROUGH, filled by the command
constexpr uint32_t kSectorFormBytes = 94208; // 184 sectors of 512 bytes
// WRITE BUFFER names its parameter list length in 24 bits: no image of the
// WRITE BUFFER form can be longer.
constexpr uint32_t kWriteBufferMaxBytes = 0xFFFFFF;
constexpr uint32_t kBiosIdBytes = 512;

constexpr unsigned long kCopyPauseMs = 1000;

// The families of the WRITE BUFFER form (letter case ignored).
constexpr const char* kWriteBufferFamilies[] = {"MERIN", "DUVEK3"};

// Image fields of the version gates.
constexpr uint32_t kWriteBufferVersionBytes[] = {9, 10, 11}; // characters
constexpr uint32_t kSectorVersionBytes[] = {6, 8, 10};       // numbers, "%x"
constexpr uint32_t kBiosIdHigh = 35, kBiosIdLow = 34;
constexpr int kDriveBiosIdChars = 4; // the drive's text ends with its BIOS ID

bool IsWriteBufferForm(const QString& model) {
    for (const char* family : kWriteBufferFamilies)
        if (model.contains(QLatin1String(family), Qt::CaseInsensitive))
            return true;
    return false;
}

class BiosImage {
public:
    BiosImage(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    // A byte a short image does not have reads as zero.
    uint8_t At(uint32_t i) const { return i < size_ ? data_[i] : 0; }
    QString Hex(uint32_t i) const { return QString::number(At(i), 16); }

    QString WriteBufferVersion() const {
        QString text;
        for (uint32_t i : kWriteBufferVersionBytes) {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QChar(QLatin1Char(static_cast<char>(At(i))));
        }
        return text;
    }
    QString BiosId() const { return Hex(kBiosIdHigh) + Hex(kBiosIdLow); }
    QString SectorVersion() const {
        QString text;
        for (uint32_t i : kSectorVersionBytes)
            text += Hex(i) + QLatin1Char('.');
        return text + BiosId();
    }

private:
    const uint8_t* data_;
    uint32_t size_;
};

class BiosUpdate {
public:
    explicit BiosUpdate(QCDevice& engine) : e_(engine) {}
    BiosUpdate(const BiosUpdate&) = delete;
    BiosUpdate& operator=(const BiosUpdate&) = delete;

    // The record of the request, taken with the identity check; false (the
    // step failed, after the check's line) when the drive changed since.
    bool TakeRecord(const char* stepName) {
        if (!e_.CheckRequestedDrive(stepName, &record_))
            failed_ = true;
        return !failed_;
    }
    const DriveRecord& Record() const { return record_; }
    void Fail() { failed_ = true; }

    // The longest image the drive's form can take.
    uint32_t ImageLimit() const {
        return IsWriteBufferForm(record_.model) ? kWriteBufferMaxBytes : kSectorFormBytes;
    }

    // Form and buffer, then the drive. False (the step failed) when it cannot go on.
    bool Prepare(uint32_t imageSize) {
        writeBufferForm_ = IsWriteBufferForm(record_.model);
        // A longer image is refused rather than cut: a cut BIOS is not a BIOS.
        if (imageSize > ImageLimit()) {
            e_.log.Write(QString("UpdateBios: image of %1 bytes is too large\r\n").arg(imageSize));
            failed_ = true;
            return false;
        }
        imageSize_ = imageSize;
        bufferSize_ = kHeaderRoom + (writeBufferForm_ ? imageSize : kSectorFormBytes);
        buffer_ = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bufferSize_));
        if (buffer_ == nullptr) {
            failed_ = true;
            return false;
        }
        if (e_.OpenDrive(record_.path) != 0) {
            e_.SendStatus(StatusDriveOpenFailed);
            e_.SendStatus(StatusMicrocodeReadError);
            failed_ = true;
            return false;
        }
        opened_ = true;
        std::memset(buffer_, 0, bufferSize_);
        return true;
    }

    // The image area behind the header room, imageSize bytes.
    uint8_t* ImageArea() { return buffer_ + kHeaderRoom; }

    // The pauses around the copy the caller makes.
    template <class Copy> void CopyImage(Copy copy) {
        e_.WaitMs(kCopyPauseMs);
        copy(ImageArea());
        e_.WaitMs(kCopyPauseMs);
    }

    // Gates, question and the command.
    void Send() {
        if (!VersionGatesPass())
            return;
        const bool sent = writeBufferForm_
                              ? e_.commands.DownloadMerinMicrocode(e_.driveHandle, buffer_,
                                                                   bufferSize_, imageSize_)
                              : e_.commands.DownloadBiosToDrive(e_.driveHandle, buffer_,
                                                                bufferSize_, kSectorFormBytes);
        // A BIOS the drive refused is as lost as one that never went out.
        if (!sent || DriveRefused(buffer_, TransportScsi)) {
            failed_ = true;
            return;
        }
        e_.SendStatus(StatusBiosComplete);
        emit e_.infoMessage(kTitle, kCompleteText);
    }

    void Finish() {
        if (failed_)
            e_.SendStatus(StatusBiosFailed);
        if (buffer_ != nullptr)
            HeapFree(GetProcessHeap(), 0, buffer_);
        buffer_ = nullptr;
        if (opened_)
            e_.CloseDrive();
        opened_ = false;
    }

private:
    bool VersionGatesPass() {
        const BiosImage image(ImageArea(), imageSize_);
        if (writeBufferForm_) {
            if (image.WriteBufferVersion() == record_.biosVersion)
                return Asked();
            return true;
        }
        uint8_t biosId[kBiosIdBytes] = {};
        if (!e_.commands.GetVestralinBIOSId(e_.driveHandle, biosId))
            return Stop(kDriverText);
        if (!record_.biosVersion.isEmpty() &&
            record_.biosVersion.right(kDriveBiosIdChars) != image.BiosId())
            return Stop(kIdDiffersText);
        if (image.SectorVersion() == record_.biosVersion)
            return Asked();
        return true;
    }

    bool Stop(const char* text) {
        emit e_.infoMessage(kTitle, text);
        e_.SendStatus(StatusClear);
        failed_ = true;
        return false;
    }

    // The equal-version question; only Cancel declines.
    bool Asked() {
        if (MessageBoxA(nullptr, kQuestionText, kTitle, MB_OKCANCEL) != IDCANCEL)
            return true;
        e_.SendStatus(StatusClear);
        failed_ = true;
        return false;
    }

    QCDevice& e_;
    DriveRecord record_;
    bool failed_ = false;
    bool opened_ = false;
    bool writeBufferForm_ = false;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint32_t imageSize_ = 0;
};

} // namespace

void QCDevice::UpdateBiosFromPackage() {
    BiosUpdate update(*this);
    PackageData pair; // null and 0 until the reader fills it
    // Nothing goes to a drive that is not the one the request was made for.
    if (!update.TakeRecord("UpdateBiosFromPackage")) {
        update.Fail();
    } else {
        // An image too large for the form is not read: Prepare refuses it
        // by its size.
        const PackageRead read =
            ReadPackageEntry(biosPackagePath, pair, biosEntryName, update.ImageLimit());
        if (read == PackageRead::Failed) {
            SendStatus(StatusMicrocodeReadError);
            update.Fail();
        } else if (update.Prepare(pair.size)) {
            update.CopyImage([&](uint8_t* area) {
                if (pair.size > 0)
                    std::memcpy(area, pair.data, pair.size);
            });
            update.Send();
        }
    }
    update.Finish();
    std::free(pair.data);
    biosDownloadPending = false;
    busy = false;
}

void QCDevice::UpdateBiosFromDownload() {
    BiosUpdate update(*this);
    if (!update.TakeRecord("UpdateBiosFromDownload")) {
        update.Fail();
    } else if (update.Record().isBootDrive) {
        emit infoMessage(kTitle, kBootDriveText);
        SendStatus(StatusBiosFailed);
        SendStatus(StatusMicrocodeReadError);
        update.Fail();
    } else {
        const uint32_t size = static_cast<uint32_t>(downloadSize.load() & 0xFFFFFFFFu);
        if (update.Prepare(size)) {
            if (!WaitForDownloadedImage(size)) {
                SendStatus(StatusMicrocodeReadError);
                update.Fail();
            } else {
                bool copied = false;
                update.CopyImage(
                    [&](uint8_t* area) { copied = downloadedImage.Copy(0, size, area); });
                if (copied)
                    update.Send();
                else
                    update.Fail();
            }
        }
    }
    update.Finish();
    biosDownloadPending = false;
    busy = false;
}
