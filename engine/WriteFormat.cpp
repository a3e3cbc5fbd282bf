// WriteFormat: the whole format-data sector as the key sector of SctFormat
// (function 2), always through the ATA pass-through, in a heap frame of its
// own whose returned registers say whether the drive took it. The drive may
// take minutes to apply a format, so the status is polled 360 times.
#include "command/HeapFrame.h"
#include "command/ReturnedStatus.h"
#include "engine/FormatData.h"
#include "engine/QCDevice.h"
#include "engine/SctExchange.h"

#include <QString>

namespace {

constexpr int kFormatWritePolls = 360;
constexpr uint32_t kFrameBytes = sizeof(ATA_PASS_THROUGH_EX) + formatdata::kSectorBytes;
// The returned Count register of the frame (the drive's extended status).
constexpr size_t kReturnedCountByte = offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile) + TaskCount;
// The error line gives both registers in base 25, as it always has.
constexpr int kErrorLineBase = 25;

} // namespace

bool QCDevice::WriteFormat(const uint8_t* sector) {
    log.Write("WriteFormat Enter\r\n");
    bool failed = true;
    {
        // Released at the end of this block, before the exit line, on every path.
        HeapFrame frame(kFrameBytes);
        log.Write("WriteFormat sending Format write request over SCT (0xD6) 0xC003\r\n");
        const bool driveOpen = driveHandle != INVALID_HANDLE_VALUE && driveHandle != nullptr;
        if (driveOpen && frame && sector &&
            commands.WriteFormatRequest(driveHandle, sector, frame.data(), kFrameBytes)) {
            // ERR or DF in Status: refused; the Error register says why.
            const uint8_t error = ReturnedAtaError(frame.data());
            failed = DriveRefused(frame.data(), TransportAta);
            if (failed)
                log.Write(QStringLiteral("WriteFormat ERROR write Format request Failed: Error") +
                          QString::number(error, kErrorLineBase) + QStringLiteral(" ExtStatus") +
                          QString::number(frame.data()[kReturnedCountByte], kErrorLineBase) +
                          QStringLiteral("\r\n"));
        }
        if (SmartCheckStatus(sct::kStatusTimeoutSeconds, kFormatWritePolls))
            failed = true;
    }
    log.Write("WriteFormat Exit\r\n\r\n");
    return failed;
}
