#include "ui/reports/QCIdentityData.h"

#include "log/DeviceLog.h"
#include "ui/reports/IdentifyReportLine.h"
#include "ui/reports/IdentifyReportRow.h"
#include "ui/reports/ReportWindow.h"

#include <QCoreApplication>
#include <QFont>
#include <QResizeEvent>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextEdit>

#include <string>

namespace {

constexpr int kEditWidth = 842;
constexpr int kEditHeight = 470;
constexpr int kReportPointSize = 10;

// Courier New, as the report was laid out for; fontconfig gives its metric
// twin where it is missing, and the hints keep any stand-in monospaced so the
// report's columns line up.
QTextCharFormat reportFormat() {
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("Courier New"),
                                       QStringLiteral("Liberation Mono"),
                                       QStringLiteral("monospace")});
    format.setFontPointSize(kReportPointSize);
    format.setFontWeight(QFont::Bold);
    format.setFontFixedPitch(true);
    format.setFontStyleHint(QFont::TypeWriter);
    return format;
}

} // namespace

// The dialog's form: one text edit filling the dialog.
struct QCIdentityDataForm {
    QTextEdit* textEdit = nullptr;

    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("QCIdentityData"));
        dialog->resize(reportwindow::kDialogWidth, reportwindow::kDialogHeight);
        textEdit = new QTextEdit(dialog);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        textEdit->setGeometry(0, 0, kEditWidth, kEditHeight);
        textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textEdit->setLineWrapMode(QTextEdit::NoWrap);
        textEdit->setReadOnly(true);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(
            QCoreApplication::translate("QCIdentityData", "IDENTIFY DEVICE DATA"));
    }
};

QCIdentityData::QCIdentityData(QWidget* parent)
    : QDialog(parent), form(std::make_unique<QCIdentityDataForm>()) {
    form->setupUi(this);
    // Taken by the report's text when it is set.
    form->textEdit->setCurrentCharFormat(reportFormat());
}

QCIdentityData::~QCIdentityData() = default;

void QCIdentityData::BuildIdentifyReport(const uint16_t* words) {
    ClearReport();
    if (words == nullptr)
        return;
    for (const IdentifyReportRow* row = identifyReportTable;
         row < identifyReportTable + identifyReportTableSize && row->kind != RowEnd; ++row) {
        const std::string line = identifyreport::BuildRowLine(*row, words);
        if (log != nullptr && log->enabled == 1)
            log->Write(line.c_str());
        AppendLine(line.c_str());
    }
}

void QCIdentityData::ShowReport() {
    // Plain text: a line such as "<IDENTIFY DEVICE DATA>" is never markup.
    form->textEdit->setPlainText(report);
    reportwindow::FitDialogToReport(this, form->textEdit);
}

void QCIdentityData::AppendLine(const char* line) {
    if (line != nullptr)
        report += QString::fromLatin1(line);
}

void QCIdentityData::ClearReport() {
    report.clear();
}

void QCIdentityData::resizeEvent(QResizeEvent* event) {
    // The base class has nothing to lay out.
    reportwindow::FitEditToDialog(form->textEdit, this);
}
