#include "ui/SmartReportLayout.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QTextCharFormat>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr int kDialogWidth = 840;
constexpr int kDialogHeight = 468;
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
    context = names.context;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QString::fromLatin1(names.dialog));
    dialog->resize(kDialogWidth, kDialogHeight);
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
    format.setFontFamilies({QString::fromLatin1(kReportFamily)});
    format.setFontPointSize(kReportPointSize);
    format.setFontWeight(QFont::Bold);
    textEdit->setCurrentCharFormat(format);
}

void SmartReportForm::retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate(context, "SMART DATA"));
}

namespace smartreport {

void FitEditToDialog(QTextEdit* edit, const QWidget* dialog) {
    edit->setFixedSize(std::max(0, dialog->width() - 1), std::max(0, dialog->height() - 1));
}

} // namespace smartreport
