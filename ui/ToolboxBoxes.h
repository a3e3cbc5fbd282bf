// The message boxes of the main dialog's drive actions, as a table: kind,
// parent, title, text, buttons, and the button that lets the action go on.
#pragma once

#include <QMessageBox>

class QWidget;

namespace toolboxboxes {

enum class Box {
    NoDriveSelected,
    ZentriaDataLoss,
    ZentriaImportantNote,
    BiosForeignDrive,
    EraseRebootWindows7,
    EraseReboot,
    EraseDataLoss,
    CloseWhileBusy,
};

struct BoxSpec {
    Box box;
    QMessageBox::Icon icon;
    bool dialogIsParent; // false: no parent, centred on the screen
    const char* title;
    const char* text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    // Escape and the window's close button answer this.
    QMessageBox::StandardButton escapeButton;
    // The answer that lets the action go on (Ok for a notice).
    QMessageBox::StandardButton goOn;
};

const BoxSpec& SpecOf(Box box);

// Shows the box modally (dialog is the parent where the table says so) and
// answers whether the action goes on.
bool Ask(QWidget* dialog, Box box);

// The release notice of the TORMEL4 firmware and the special config IDs;
// shown as an information box titled "Firmware Update".
extern const char kReleaseNoticeTitle[];
extern const char kReleaseNotice[];

} // namespace toolboxboxes
