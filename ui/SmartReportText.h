// What the two SMART reports share besides their tables: the selected drive's
// texts, the header, and the walk over the used attribute entries.
#pragma once

#include "ui/SmartDataLayout.h"

#include <QString>

#include <cstdint>

class QCToolboxDlg;

// The selected drive's texts that the header names.
struct SmartReportDrive {
    QString model;
    QString serial;
    QString wwn;
};

namespace smartreport {

// The owner's answers for the selected drive; with no owner, the answers the
// main dialog gives when no drive is selected (a single blank each).
SmartReportDrive SelectedDriveTexts(QCToolboxDlg* owner);

// The header of the 512-byte SMART READ DATA sector's report.
QString ReportHeader(const SmartReportDrive& drive, const uint8_t* sector);

// Appends formatLine's line of each used entry of the 30, in slot order.
// An empty entry (id 0) is an unused slot, not the end of the table: drives
// leave holes and list attributes after them. Nothing past the 30th entry is
// read.
template <class FormatLine>
void AppendAttributeLines(QString& report, const uint8_t* sector, FormatLine formatLine) {
    for (int i = 0; i < smartdata::kEntryCount; ++i) {
        const uint8_t* entry = smartdata::Entry(sector, i);
        if (smartdata::AttributeId(entry) == 0)
            continue;
        QString line;
        formatLine(line, entry);
        report += line;
    }
}

} // namespace smartreport
