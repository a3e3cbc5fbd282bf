// The form the SMART report dialogs share (they have no form file): one
// read-only, unwrapped text edit over the whole dialog, in bold Courier New.
// Each dialog owns one holder and deletes it; the text edit itself is the
// dialog's child. Its size follows ui/reports/ReportWindow.h.
#pragma once

class QDialog;
class QTextEdit;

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
