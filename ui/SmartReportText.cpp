#include "ui/SmartReportText.h"

#include "ui/QCToolboxDlg.h"
#include "ui/SmartDataLayout.h"

#include <QByteArray>

namespace smartreport {
namespace {

// The no-selection answer of the main dialog's questions.
const char kNoSelectionText[] = " ";

// The report names the drive in 8-bit text of the local encoding, as far as
// the text's first NUL.
QString AsLocal8Bit(const QString& text) {
    QByteArray bytes = text.toLocal8Bit();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLocal8Bit(bytes);
}

} // namespace

SmartReportDrive SelectedDriveTexts(QCToolboxDlg* owner) {
    if (owner == nullptr) {
        const QString none = QString::fromLatin1(kNoSelectionText);
        return {none, none, none};
    }
    return {owner->GetSelectedModel(), owner->GetSelectedSerial(), owner->GetSelectedWwnText()};
}

QString ReportHeader(const SmartReportDrive& drive, const uint8_t* sector) {
    // "SMART READ DATA \r\n\r\n\tModelNumber\t: %s\r\n\tSerial Number\t: %s\r\n
    //  \tWWN\t\t: %s\r\n\r\n\tRevision: %u\r\n\tAttributes List\r\n", filled
    // piece by piece so that no drive text is read as a format.
    QString header = QStringLiteral("SMART READ DATA \r\n\r\n\tModelNumber\t: ");
    header += AsLocal8Bit(drive.model);
    header += QStringLiteral("\r\n\tSerial Number\t: ");
    header += AsLocal8Bit(drive.serial);
    header += QStringLiteral("\r\n\tWWN\t\t: ");
    header += AsLocal8Bit(drive.wwn);
    header += QStringLiteral("\r\n\r\n\tRevision: ");
    header += QString::number(smartdata::Revision(sector));
    header += QStringLiteral("\r\n\tAttributes List\r\n");
    return header;
}

} // namespace smartreport
