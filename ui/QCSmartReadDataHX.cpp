/*
 * Produces the same kind of report as QCSmartReadData through the same shared helpers, but takes
 * labels and formatters from smartAttributeTableHx. BuildSmartReport fills report, with
 * FormatAttributeLine called back for the lines, and ShowReport then copies it to the text edit
 * and fits the dialog.
 */
#include "ui/QCSmartReadDataHX.h"

#include "ui/SmartAttributeTable.h"
#include "ui/SmartDataLayout.h"
#include "ui/SmartReportLayout.h"
#include "ui/SmartValueText.h"
#include "ui/reports/ReportWindow.h"

#include <QTextEdit>

namespace {

const SmartReportForm::Names kFormNames = {"QCSmartReadDataHX", "QCSmartReadDataHX", "textEdit1"};

} // namespace

QCSmartReadDataHX::QCSmartReadDataHX(QWidget* parent)
    : QDialog(parent), form(std::make_unique<SmartReportForm>()) {
    form->setupUi(this, kFormNames);
}

QCSmartReadDataHX::~QCSmartReadDataHX() = default;

void QCSmartReadDataHX::BuildSmartReport(const uint8_t* smartData) {
    // The drive's texts are taken through owner, so set it before using this overload.
    BuildSmartReport(smartData, smartreport::SelectedDriveTexts(owner));
}

void QCSmartReadDataHX::BuildSmartReport(const uint8_t* smartData, const SmartReportDrive& drive) {
    // Cleared before the null check, so null data leaves an empty report instead of the previous
    // one.
    report.clear();
    if (smartData == nullptr)
        return;
    report = smartreport::ReportHeader(drive, smartData);
    smartreport::AppendAttributeLines(report, smartData, [this](QString& line, const uint8_t* e) {
        FormatAttributeLine(line, e);
    });
}

void QCSmartReadDataHX::FormatAttributeLine(QString& line, const uint8_t* entry) {
    line.clear();
    const uint32_t id = smartdata::AttributeId(entry);
    // No id is filtered out here, so every call goes on to a label and a formatter.
    const SmartAttributeRow& row =
        smartreport::FindAttributeRow(smartAttributeTableHx, smartAttributeTableHxSize, id);
    smartreport::AppendLabel(line, row.label, id);
    row.formatter(line, entry);
}

void QCSmartReadDataHX::ShowReport() {
    // Plain text: a drive text such as "<b>" is never markup.
    form->textEdit->setPlainText(report);
    reportwindow::FitDialogToReport(this, form->textEdit);
}

void QCSmartReadDataHX::resizeEvent(QResizeEvent* event) {
    // The base class has nothing to lay out.
    reportwindow::FitEditToDialog(form->textEdit, this);
}
