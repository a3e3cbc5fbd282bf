/*
 * Builds the window of a SMART report in code: size, one text edit, title and font. setupUi runs
 * once for each dialog and calls retranslateUi itself, which relies on the translation context
 * that setupUi has stored.
 */
#include "ui/SmartReportLayout.h"

#include "ui/reports/ReportWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QTextCharFormat>
#include <QTextEdit>

namespace {

// The text edit starts a little larger than the dialog; the first resize
// event brings it inside.
constexpr int kEditX = 0;
constexpr int kEditY = 0;
constexpr int kEditWidth = 845;
constexpr int kEditHeight = 473;

constexpr char kReportFamily[] = "Courier New";
constexpr int kReportPointSize = 10;

} // namespace

void SmartReportForm::setupUi(QDialog* dialog, const Names& names) {
    // Stored first because retranslateUi below reads it. Only the pointer is kept, so the context
    // string must outlive the form.
    context = names.context;
    // A name the dialog already has wins over the one in names.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QString::fromLatin1(names.dialog));
    dialog->resize(reportwindow::kDialogWidth, reportwindow::kDialogHeight);
    textEdit = new QTextEdit(dialog);
    textEdit->setObjectName(QString::fromLatin1(names.textEdit));
    textEdit->setGeometry(kEditX, kEditY, kEditWidth, kEditHeight);
    textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit->setUndoRedoEnabled(false);
    textEdit->setLineWrapMode(QTextEdit::NoWrap);
    textEdit->setReadOnly(true);
    retranslateUi(dialog);

    // Taken by the report's text when it is set.
    QTextCharFormat format;
    // Only the current format is set here, so it must be in place before the report's text is
    // inserted.
    format.setFontFamilies({QString::fromLatin1(kReportFamily)});
    format.setFontPointSize(kReportPointSize);
    format.setFontWeight(QFont::Bold);
    textEdit->setCurrentCharFormat(format);
}

void SmartReportForm::retranslateUi(QDialog* dialog) {
    // Can be called again after a language change, but not before setupUi, since context is null
    // until then.
    dialog->setWindowTitle(QCoreApplication::translate(context, "SMART DATA"));
}
