#include "ui/reports/ReportWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace reportwindow {
namespace {

// Once the dialog is shown, the text edit is one pixel short of it each way.
constexpr int kEditShortOfDialog = 1;

} // namespace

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

} // namespace reportwindow
