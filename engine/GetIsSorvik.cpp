// GetIsSorvik: the scan's vendor-data probe. The diagnostic sector of
// SctGetDiagInfo tells by its signature whether the drive is of the Sorvik
// platform and carries its config ID and vendor words; an unlocked drive then
// logs its warranty and format data and names its flash parts, from which the
// die-size text is made. The probe always runs to its end and answers.
#include "engine/DieSize.h"
#include "engine/FormatData.h"
#include "engine/QCDevice.h"
#include "engine/SctExchange.h"
#include "settings/Settings.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTimeoutSeconds = 10;
constexpr uint16_t kQueryFunction = 0;

// The diagnostic sector (multi-byte numbers little-endian).
constexpr int kVendorWordBOffset = 8;
constexpr int kVendorWordAOffset = 12;
constexpr int kConfigIdOffset = 16;
constexpr size_t kConfigIdBytes = 8;
constexpr int kSignatureOffset = 240;
constexpr size_t kSignatureBytes = sizeof settings::kVendorSignature;
static_assert(kSignatureBytes == 16, "the signature fills bytes 240-255");

// The controller generation follows the config ID's first character.
constexpr char kSecondGenerationMark = '2';

constexpr uint32_t kSecondsPerYear = 31536000;

uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Read as the drive stores the fields: each 32-bit value low word first.
QString warrantyLines(const uint8_t* format) {
    using namespace formatdata;
    return QString::asprintf("Warranty Period : %d year(s)\r\nLogical Capacity: %d sectors\r\n"
                             "Sector Size     : %d\r\nSector Alignment: %d\r\n\r\n",
                             static_cast<int>(lowWordFirst(format, kLifeWord) / kSecondsPerYear),
                             static_cast<int32_t>(lowWordFirst(format, kCapacityWord)),
                             static_cast<int>(word(format, kSectorSizeWord)),
                             static_cast<int>(word(format, kAlignmentWord)));
}

} // namespace

bool QCDevice::GetIsSorvik(char (&configId)[8], uint32_t& vendorWordA, uint32_t& vendorWordB,
                           char (&dieSizeText)[40], int& generation) {
    std::memset(configId, 0, sizeof configId);
    vendorWordA = 0;
    vendorWordB = 0;
    std::memset(dieSizeText, 0, sizeof dieSizeText);
    bool fail = false;

    const DriveTransport transport = commands.GetTransport(driveHandle);
    sct::prepareCommand(*this, kTimeoutSeconds);
    if (sct::writeKeySector(*this, transport, SctGetDiagInfo, kQueryFunction))
        fail = true;
    if (SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls)) {
        fail = true;
    } else if (!fail) {
        sct::prepareCommand(*this, kTimeoutSeconds);
        if (sct::readAnswer(*this, transport))
            fail = true;
    }
    if (SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls))
        fail = true;
    if (!std::equal(std::begin(settings::kVendorSignature), std::end(settings::kVendorSignature),
                    command.dataIn + kSignatureOffset))
        fail = true;

    const bool isSorvik = !fail;
    if (isSorvik) {
        std::memcpy(configId, command.dataIn + kConfigIdOffset, kConfigIdBytes);
        vendorWordA = le32(command.dataIn + kVendorWordAOffset);
        vendorWordB = le32(command.dataIn + kVendorWordBOffset);
        // Up to the first NUL, at most the 8 bytes: the field need not end in one.
        const size_t length =
            std::find(configId, configId + kConfigIdBytes, '\0') - static_cast<char*>(configId);
        log.Write(QStringLiteral("GetIsSorvik ConfigID:") +
                  QString::fromLatin1(configId, static_cast<int>(length)) + QStringLiteral("\r\n"));
    }
    generation = configId[0] == kSecondGenerationMark ? 2 : 1;

    if (DiagUnlock()) {
        log.Write("ERROR: DiagUnlock failed\r\n");
        fail = true;
    } else if (!fail) {
        uint8_t format[formatdata::kSectorBytes] = {};
        if (!ReadFormat(format))
            log.Write(warrantyLines(format));
        // The flash identification has only the ATA form.
        sct::prepareCommand(*this, kTimeoutSeconds);
        if (sct::writeKeySector(*this, TransportAta, SctGetFlashId, kQueryFunction))
            fail = true;
    }
    if (!SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls) && !fail) {
        sct::prepareCommand(*this, kTimeoutSeconds);
        sct::readAnswer(*this, TransportAta); // its result is not looked at
    }
    SmartCheckStatus(sct::kStatusTimeoutSeconds, sct::kStatusPolls);

    // From whatever the data-in buffer holds now: the flash identification
    // when it was read, otherwise the last sector any read left there.
    const diesize::DieSize dieSize = diesize::FromFlashText(diesize::FlashText(command.dataIn));
    log.Write(QString::fromLatin1(dieSize.logLine.c_str()));
    const size_t textBytes = std::min(dieSize.text.size(), sizeof dieSizeText - 1);
    std::memcpy(dieSizeText, dieSize.text.data(), textBytes);
    return isSorvik;
}
