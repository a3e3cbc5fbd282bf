/*
 * Shows the message boxes of the drive actions from one table. A caller names a Box, SpecOf finds
 * its row, and Ask builds the box from that row, runs it and reduces the pressed button to a yes
 * or no for the action. Wording, buttons and defaults are therefore changed in the table and not
 * at the callers. The release notice stands outside the table because its caller shows it by other
 * means.
 */
#include "ui/ToolboxBoxes.h"

#include <QString>

#include <iterator>

namespace toolboxboxes {

namespace {

constexpr char kProductTitle[] = "KYT Technology Ruvadur";
// Shared by the firmware and the secure erase question, so a new wording changes both.
constexpr char kDataLossQuestion[] = "All data will be lost!\n Do you want to continue?";
// The Windows 7 row spells out the same sentence before its hint on offline drives; keep the two
// in step.
constexpr char kRebootRequired[] = "System reboot required to complete Secure Erase!";

using MB = QMessageBox;

// The questions take their default as a Windows message box does (its first
// button), except the close question, whose safe answer is the default.
const BoxSpec kBoxes[] = {
    {Box::NoDriveSelected, MB::Information, true, kProductTitle,
     "No Drive Selected\r\nClick on Drive Tab and Select a Drive", MB::Ok, MB::Ok, MB::Ok, MB::Ok},
    {Box::ZentriaDataLoss, MB::Warning, false, "Firmware Update", kDataLossQuestion,
     MB::Yes | MB::No, MB::Yes, MB::No, MB::Yes},
    {Box::ZentriaImportantNote, MB::Warning, false, "Important Note",
     "This firmware update will result in loss of all data that is currently on the drive.  We "
     "recommend backing up your Operating System and any important files before installing this "
     "firmware update. You will be required to reinstall your Operating system upon update. Do "
     "you wish to proceed?",
     MB::Yes | MB::No, MB::Yes, MB::No, MB::Yes},
    {Box::BiosForeignDrive, MB::Warning, true, "OUID Error",
     "BIOS update is not supported on a non KYT drive!", MB::Ok, MB::Ok, MB::Ok, MB::Ok},
    {Box::EraseRebootWindows7, MB::Warning, false, "Secure Erase",
     "System reboot required to complete Secure Erase!\nTaking drive offline will not require "
     "system reboot!\nUse disk management to offline drive.",
     MB::Ok | MB::Cancel, MB::Ok, MB::Cancel, MB::Ok},
    {Box::EraseReboot, MB::Warning, false, "Secure Erase", kRebootRequired, MB::Ok | MB::Cancel,
     MB::Ok, MB::Cancel, MB::Ok},
    {Box::EraseDataLoss, MB::Warning, false, "Secure Erase", kDataLossQuestion, MB::Yes | MB::No,
     MB::Yes, MB::No, MB::Yes},
    {Box::CloseWhileBusy, MB::Warning, true, "KYTToolboxMP",
     "A drive operation is still running.\nClosing the program now can leave the drive "
     "unusable.\nClose anyway?",
     MB::Yes | MB::No, MB::No, MB::No, MB::Yes},
};

} // namespace

// These constants are visible to other files only because the header declares them extern; a const
// at namespace scope is otherwise local to its file.
const char kReleaseNoticeTitle[] = "Firmware Update";
const char kReleaseNotice[] =
    "The 1.4RC is a release candidate firmware for all Tormel 4 2.5 inch SSDs. This 1.4RC "
    "firmware contains new features that increase performance as well address a number of minor "
    "bug fixes. The 1.4RC firmware is provided as a preview to existing customers but may still "
    "exhibit issues that can potentially surface in real world deployments. A final fully "
    "validated version (1.4) will be released at a later date and current users that wish to "
    "preview this firmware RC version must do so with the understanding that this firmware is "
    "still in beta and should be only evaluated at your own risk. It is also recommended that you "
    "read the release notes for more information.";

// Searches by the box field, so the order of the rows is free apart from the first, which is the
// fallback.
const BoxSpec& SpecOf(Box box) {
    for (const BoxSpec& spec : kBoxes)
        if (spec.box == box)
            return spec;
    // A Box added without a row would get the no-drive notice, where Ok and Escape both count as
    // going on. Add the row together with the enumerator.
    return kBoxes[0]; // every Box has its row
}

// Blocks in a nested event loop, so the drive table can change before it returns; callers copy
// what they need beforehand. For EraseReboot, Enter presses Ok and gives true, Escape gives Cancel
// and false. For CloseWhileBusy both keys give No, hence false.
bool Ask(QWidget* dialog, Box box) {
    const BoxSpec& spec = SpecOf(box);
    QMessageBox message(spec.icon, QString::fromLatin1(spec.title), QString::fromLatin1(spec.text),
                        spec.buttons, spec.dialogIsParent ? dialog : nullptr);
    message.setDefaultButton(spec.defaultButton);
    message.setEscapeButton(spec.escapeButton);
    // exec returns the pressed standard button's value, which is why it can be compared with goOn
    // directly.
    return message.exec() == spec.goOn;
}

} // namespace toolboxboxes
