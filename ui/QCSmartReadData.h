// The SMART report of PlatformSorvik drives: a header naming the selected
// drive, then one line per used attribute entry, each value read in its
// attribute's own way (SmartAttributeTable.cpp).
//
// Use: construct without parent, set owner, BuildSmartReport with the data of
// QCDevice::GetSmartData (which also sets smartControllerGeneration, read for
// attribute C6h), ShowReport, exec().
#pragma once

#include "ui/SmartReportText.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCToolboxDlg;
class QResizeEvent;
struct SmartReportForm;

class QCSmartReadData : public QDialog {
    Q_OBJECT

public:
    explicit QCSmartReadData(QWidget* parent = nullptr);
    ~QCSmartReadData() override;
    QCSmartReadData(const QCSmartReadData&) = delete;
    QCSmartReadData& operator=(const QCSmartReadData&) = delete;

    // smartData: the 512-byte SMART READ DATA sector, or null (the report is
    // then left as it was). The drive's texts come from owner.
    void BuildSmartReport(const uint8_t* smartData);
    // The same with the drive's texts given.
    void BuildSmartReport(const uint8_t* smartData, const SmartReportDrive& drive);
    // The line of one 12-byte entry; empty when the attribute is hidden.
    void FormatAttributeLine(QString& line, const uint8_t* entry);
    // The report into the text edit, as plain text; the dialog widens to
    // the longest line as far as the screen allows (the text edit has no
    // horizontal scroll bar unless the screen is too narrow for it).
    void ShowReport();

    // Set: attributes outside smartFilterList get no line. Nothing sets it;
    // clear, every used entry is listed.
    bool hideUnlisted = false;
    QString report;
    QCToolboxDlg* owner = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<SmartReportForm> form;
};
