// The form the SMART report dialogs share (they have no form file): one
// read-only, unwrapped text edit over the whole dialog, in bold Courier New.
// Each dialog owns one holder and deletes it; the text edit itself is the
// dialog's child.
#pragma once

class QDialog;
class QTextEdit;
class QWidget;

struct SmartReportForm {
    // The names of one report's form.
    struct Names {
        const char* dialog;   // object name, unless the dialog has one
        const char* context;  // translation context of the title
        const char* textEdit; // object name of the text edit
    };

    QTextEdit* textEdit = nullptr;

    void setupUi(QDialog* dialog, const Names& names);
    void retranslateUi(QDialog* dialog);

private:
    const char* context = nullptr;
};

namespace smartreport {

// The text edit follows the dialog's size, one pixel short each way.
void FitEditToDialog(QTextEdit* edit, const QWidget* dialog);

// The dialog's width for a report whose text edit needs `needed` pixels,
// on a screen `available` pixels wide: never narrower than the form's, wider
// as far as the line needs and the screen holds.
int ReportDialogWidth(int needed, int available);

// Called once the report is set: the text edit neither wraps nor scrolls
// sideways, so a line longer than it would be cut off. The dialog widens to
// the longest line as far as its screen allows; past that the horizontal
// scroll bar shows.
void FitDialogToReport(QDialog* dialog, QTextEdit* edit);

} // namespace smartreport
