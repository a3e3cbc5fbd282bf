#include "ui/SmartReportLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QScreen>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDialogWidth = 840;
constexpr int kDialogHeight = 468;
// The text edit starts a little larger than the dialog; the first resize
// event brings it inside.
constexpr int kEditX = 0;
constexpr int kEditY = 0;
constexpr int kEditWidth = 845;
constexpr int kEditHeight = 473;
// Once the dialog is shown, the text edit is one pixel short of it each way.
constexpr int kEditShortOfDialog = 1;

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
    edit->setFixedSize(std::max(0, dialog->width() - kEditShortOfDialog),
                       std::max(0, dialog->height() - kEditShortOfDialog));
}

int ReportDialogWidth(int needed, int available) {
    return std::max(kDialogWidth, std::min(needed, available));
}

void FitDialogToReport(QDialog* dialog, QTextEdit* edit) {
    // The widest line with the document's margins, then the edit's frame and
    // its vertical scroll bar, and the pixel the edit is short of the dialog.
    const int lines =
        static_cast<int>(std::ceil(edit->document()->documentLayout()->documentSize().width()));
    const int needed = lines + 2 * edit->frameWidth() +
                       edit->verticalScrollBar()->sizeHint().width() + kEditShortOfDialog;
    const QScreen* screen = dialog->screen();
    const int available = screen ? screen->availableGeometry().width() : needed;
    const int width = ReportDialogWidth(needed, available);
    if (width < needed)
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (width > dialog->width())
        dialog->resize(width, dialog->height());
}

} // namespace smartreport
