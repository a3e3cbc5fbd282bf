/*
 * Turns a SMART data sector into report text and shows it in the form's text edit.
 * BuildSmartReport collects the text in report, with FormatAttributeLine as the callback that
 * writes an attribute's line, and ShowReport puts it on screen. A report built after ShowReport
 * therefore stays off the display until ShowReport runs again.
 */
#include "ui/QCSmartReadData.h"

#include "ui/SmartAttributeTable.h"
#include "ui/SmartDataLayout.h"
#include "ui/SmartReportLayout.h"
#include "ui/SmartValueText.h"
#include "ui/reports/ReportWindow.h"

#include <QTextEdit>

namespace {

const SmartReportForm::Names kFormNames = {"QCSmartReadData", "QCSmartReadData", "textEdit"};

// Listed even when unlisted attributes are hidden.
constexpr uint32_t kAlwaysListedId = 0x01;

} // namespace

QCSmartReadData::QCSmartReadData(QWidget* parent)
    : QDialog(parent), form(std::make_unique<SmartReportForm>()) {
    form->setupUi(this, kFormNames);
}

// Defaulted here and not in the header, because unique_ptr needs the complete SmartReportForm to
// delete it.
QCSmartReadData::~QCSmartReadData() = default;

void QCSmartReadData::BuildSmartReport(const uint8_t* smartData) {
    BuildSmartReport(smartData, smartreport::SelectedDriveTexts(owner));
}

void QCSmartReadData::BuildSmartReport(const uint8_t* smartData, const SmartReportDrive& drive) {
    if (smartData == nullptr)
        return;
    report = smartreport::ReportHeader(drive, smartData);
    smartreport::AppendAttributeLines(report, smartData, [this](QString& line, const uint8_t* e) {
        FormatAttributeLine(line, e);
    });
}

void QCSmartReadData::FormatAttributeLine(QString& line, const uint8_t* entry) {
    line.clear();
    const uint32_t id = smartdata::AttributeId(entry);
    // With hideUnlisted set, an id outside the filter list leaves the line empty, as cleared
    // above; id 1 passes regardless.
    if (hideUnlisted && id != kAlwaysListedId && !smartreport::InFilterList(id))
        return;
    const SmartAttributeRow& row =
        smartreport::FindAttributeRow(smartAttributeTable, smartAttributeTableSize, id);
    smartreport::AppendLabel(line, row.label, id);
    row.formatter(line, entry);
}

void QCSmartReadData::ShowReport() {
    // Plain text: a drive text such as "<b>" is never markup.
    form->textEdit->setPlainText(report);
    reportwindow::FitDialogToReport(this, form->textEdit);
}

void QCSmartReadData::resizeEvent(QResizeEvent* event) {
    // The base class has nothing to lay out.
    reportwindow::FitEditToDialog(form->textEdit, this);
}
