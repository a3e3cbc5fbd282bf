// What the report windows (the IDENTIFY report and the two SMART reports)
// share about their size: an 840 x 468 dialog whose read-only text edit
// neither wraps nor, as the forms have it, scrolls sideways. Once the report
// is set, the dialog widens to its longest line as far as its screen allows;
// past that the horizontal scroll bar shows.
#pragma once

class QDialog;
class QTextEdit;
class QWidget;

namespace reportwindow {

// The forms' dialog size.
constexpr int kDialogWidth = 840;
constexpr int kDialogHeight = 468;

// The text edit follows the dialog's size, one pixel short each way.
void FitEditToDialog(QTextEdit* edit, const QWidget* dialog);

// The dialog's width for a report whose text edit needs `needed` pixels,
// on a screen `available` pixels wide: never narrower than the form's, wider
// as far as the line needs and the screen holds.
int ReportDialogWidth(int needed, int available);

// Called once the report is set.
void FitDialogToReport(QDialog* dialog, QTextEdit* edit);

} // namespace reportwindow
