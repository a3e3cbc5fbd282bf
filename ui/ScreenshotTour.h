// A picture tour of the main window for a maintainer to look at: with
// RUVADUR_SCREENSHOTS naming a folder, the window shows each page, the
// IDENTIFY and SMART reports of the first Sorvik-platform drive, the SMART
// report of the first Hx-platform drive and the three input dialogs, saves
// each as a PNG file there (QWidget::grab), and the program ends. Without it,
// nothing.
#pragma once

class QCToolboxDlg;

namespace screenshottour {

inline constexpr char kFolderVariable[] = "RUVADUR_SCREENSHOTS";

// Starts the tour once the dialog's event loop runs, when asked for.
void StartIfAsked(QCToolboxDlg* dialog);

} // namespace screenshottour
