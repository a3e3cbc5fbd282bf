// A picture tour of the main window for a maintainer to look at: with
// RUVADUR_SCREENSHOTS naming a folder, the window shows each page and the
// SMART and IDENTIFY reports of the first listed drive, saves each as a PNG
// file there (QWidget::grab), and the program ends. Without it, nothing.
#pragma once

class QCToolboxDlg;

namespace screenshottour {

inline constexpr char kFolderVariable[] = "RUVADUR_SCREENSHOTS";

// Starts the tour once the dialog's event loop runs, when asked for.
void StartIfAsked(QCToolboxDlg* dialog);

} // namespace screenshottour
