// The SMART report of PlatformHx drives: the header of the Sorvik report, then
// one line per used attribute entry with the 16-bit number of its first two
// raw bytes. Nothing is hidden.
//
// Use as QCSmartReadData: construct without parent, set owner,
// BuildSmartReport with the data of QCDevice::GetSmartData, ShowReport, exec().
#pragma once

#include "ui/SmartReportText.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCToolboxDlg;
class QResizeEvent;
struct SmartReportForm;

class QCSmartReadDataHX : public QDialog {
    Q_OBJECT

public:
    explicit QCSmartReadDataHX(QWidget* parent = nullptr);
    ~QCSmartReadDataHX() override;
    QCSmartReadDataHX(const QCSmartReadDataHX&) = delete;
    QCSmartReadDataHX& operator=(const QCSmartReadDataHX&) = delete;

    // smartData: the 512-byte SMART READ DATA sector, or null (the report is
    // then empty). The drive's texts come from owner.
    void BuildSmartReport(const uint8_t* smartData);
    // The same with the drive's texts given.
    void BuildSmartReport(const uint8_t* smartData, const SmartReportDrive& drive);
    // The line of one 12-byte entry.
    void FormatAttributeLine(QString& line, const uint8_t* entry);
    // The report into the text edit, as plain text; the dialog widens to
    // the longest line as far as the screen allows (the text edit has no
    // horizontal scroll bar unless the screen is too narrow for it).
    void ShowReport();

    QCToolboxDlg* owner = nullptr;
    QString report;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<SmartReportForm> form;
};
