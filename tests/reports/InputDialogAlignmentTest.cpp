// The sector-alignment dialog, offscreen: its form, the option handed to the
// owner on OK only, and the accepted flag its caller reads after exec().
#include "tests/reports/InputDialogRun.h"

#include "ui/reports/AlignmentOwner.h"
#include "ui/reports/QCSectorAlignmentDlg.h"

#include <QComboBox>

#include <vector>

using namespace inputdialog;

namespace {

// Keeps the option the way the main dialog does, and every call it got.
class RecordingOwner : public AlignmentOwner {
public:
    // Keeps the history apart from the current value, so a test can tell an option handed over
    // twice from one handed over once.
    void SetAlignmentOption(int option) override {
        calls.push_back(option);
        alignmentOption = option;
    }
    std::vector<int> calls;
    // The box's indexes are 0 and 1, so -1 can be read as "no option was handed over".
    int alignmentOption = -1;
};

// These are object names for findChild(), not captions: the button named "pushButton" is the one
// that reads "Cancel".
constexpr const char* kOk = "Ok";
constexpr const char* kCancel = "pushButton";

// Gives null if the form has no such box; the start-state test asserts on that, the other users
// rely on it.
QComboBox* Alignments(QCSectorAlignmentDlg& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("combooffset"));
}

// One run as OnFormatDrive makes it: owner set, alignment chosen, exec().
int RunOnce(QCSectorAlignmentDlg& dialog, RecordingOwner* owner, int choice, Ending ending) {
    // Set before exec(), because OK hands the option over while the dialog is still running. A
    // null owner is allowed.
    dialog.SetToolbox(owner);
    // Index 0 is "All Other OS" and 1 is "Win XP OS"; the choice is in place before the button is
    // pressed.
    Alignments(dialog)->setCurrentIndex(choice);
    // The action runs from a timer inside exec()'s event loop, so capturing locals by reference is
    // fine: exec() returns before they go. If the ending leaves the dialog open, the result is
    // kStillOpen, which equals neither Accepted nor Rejected, and the calling test fails.
    return RunModal(dialog, [&] { End(dialog, ending, kOk, kCancel); });
}

TEST(SectorAlignmentDialogTest, IsMadeAsTheFormSays) {
    QCSectorAlignmentDlg dialog;
    // Rows give object name, class, text and geometry. The null text of the box skips its text
    // check. The warning label ends exactly at the dialog's right edge: 20 + 333 = 353.
    ExpectForm(dialog, "QCSectorAlignmentDlg", QSize(353, 227),
               "Format Drive with Custom Sector Alignment",
               {
                   {"pushButton", "QPushButton", "Cancel", QRect(150, 170, 75, 23)},
                   {"label", "QLabel",
                    "Warning: This operation wil reformat your drive - All data will be lost",
                    // 3 px wider than on Windows: Tahoma as Qt lays it out
                    // needs 332 px for the text.
                    QRect(20, 60, 333, 13)},
                   {"combooffset", "QComboBox", nullptr, QRect(30, 110, 101, 22)},
                   {"Ok", "QPushButton", "OK", QRect(240, 170, 75, 23)},
                   {"label_2", "QLabel", "Select Sector Alignment", QRect(160, 110, 120, 13)},
               });
    // The accessible name is not part of ExpectForm's table, so it is checked separately.
    auto* ok = dialog.findChild<QWidget*>(QStringLiteral("Ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->accessibleName(), QStringLiteral("pushok"));
    // Inherited slots are left out, and the order is that of the meta-object, so reordering the
    // slot declarations changes this list. The names follow the on_object_signal pattern that Qt's
    // connectSlotsByName() matches against object names.
    EXPECT_EQ(OwnSlots(QCSectorAlignmentDlg::staticMetaObject),
              QStringList({"bool on_pushButton_clicked()", "void on_Ok_clicked()"}));
}

TEST(SectorAlignmentDialogTest, StartsNotAcceptedWithAllOtherOsChosen) {
    QCSectorAlignmentDlg dialog;
    EXPECT_EQ(dialog.accepted, 0);
    EXPECT_EQ(dialog.owner, nullptr);
    QComboBox* box = Alignments(dialog);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("All Other OS"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("Win XP OS"));
    EXPECT_EQ(box->currentIndex(), 0);
}

TEST(SectorAlignmentDialogTest, FormTextsAreTranslatedUnderTheClassNameButTheChoicesAreNot) {
    // Must exist before the dialog, whose texts are looked up while it is built. Being declared
    // first, it is also removed last.
    TaggingTranslator translator;
    QCSectorAlignmentDlg dialog;
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("[QCSectorAlignmentDlg]Format Drive with Custom Sector Alignment"));
    auto* cancel = dialog.findChild<QAbstractButton*>(QStringLiteral("pushButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("[QCSectorAlignmentDlg]Cancel"));
    auto* ok = dialog.findChild<QWidget*>(QStringLiteral("Ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->accessibleName(), QStringLiteral("[QCSectorAlignmentDlg]pushok"));
    // No tag in front means the choices were put in the box without asking the translator.
    EXPECT_EQ(Alignments(dialog)->itemText(0), QStringLiteral("All Other OS"));
    EXPECT_EQ(Alignments(dialog)->itemText(1), QStringLiteral("Win XP OS"));
}

TEST(SectorAlignmentDialogTest, OkWithoutTouchingTheBoxHandsOverAllOtherOs) {
    QCSectorAlignmentDlg dialog;
    RecordingOwner owner;
    dialog.SetToolbox(&owner);
    EXPECT_EQ(dialog.owner, &owner);
    // Does not go through RunOnce, which would set the index; here the box has to keep its
    // starting choice.
    const int result = RunModal(dialog, [&] { End(dialog, Ending::OkButton, kOk, kCancel); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.accepted, 1);
    EXPECT_EQ(owner.calls, std::vector<int>({0}));
}

TEST(SectorAlignmentDialogTest, OkAfterChoosingWinXpHandsOverOne) {
    QCSectorAlignmentDlg dialog;
    RecordingOwner owner;
    EXPECT_EQ(RunOnce(dialog, &owner, 1, Ending::OkButton), QDialog::Accepted);
    EXPECT_EQ(dialog.accepted, 1);
    EXPECT_EQ(owner.calls, std::vector<int>({1}));
}

// With a null owner the option goes nowhere, but the run must still end as accepted instead of
// calling through the null pointer.
TEST(SectorAlignmentDialogTest, OkWithNoOwnerStillAccepts) {
    QCSectorAlignmentDlg dialog;
    EXPECT_EQ(RunOnce(dialog, nullptr, 1, Ending::OkButton), QDialog::Accepted);
    EXPECT_EQ(dialog.accepted, 1);
}

TEST(SectorAlignmentDialogTest, CancelSlotClosesTheDialogAndReturnsFalse) {
    QCSectorAlignmentDlg dialog;
    dialog.show();
    // Starts as true so that a false afterwards can only have come from the slot.
    bool returned = true;
    // The connection has to be direct, since Qt cannot deliver a return value from a queued call.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "on_pushButton_clicked", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, returned)));
    EXPECT_FALSE(returned);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.accepted, 0);
}

TEST(SectorAlignmentDialogTest, CancelClearsAnEarlierOkOfTheSameDialog) {
    QCSectorAlignmentDlg dialog;
    RecordingOwner owner;
    ASSERT_EQ(RunOnce(dialog, &owner, 1, Ending::OkButton), QDialog::Accepted);
    ASSERT_EQ(dialog.accepted, 1);
    // The second run picks 0 where the first picked 1, so a hand-over on Cancel would show up as a
    // second entry in calls.
    EXPECT_EQ(RunOnce(dialog, &owner, 0, Ending::CancelButton), QDialog::Rejected);
    EXPECT_EQ(dialog.accepted, 0);
    EXPECT_EQ(owner.calls, std::vector<int>({1})) << "Cancel hands nothing over";
}

// Every way of ending the dialog other than OK.
class SectorAlignmentNotOkTest : public ::testing::TestWithParam<Ending> {};

TEST_P(SectorAlignmentNotOkTest, HandsNothingOverAndReadsNotAccepted) {
    QCSectorAlignmentDlg dialog;
    RecordingOwner owner;
    // Chooses 1, which differs from the starting index, so the empty call list cannot be put down
    // to an untouched box.
    EXPECT_EQ(RunOnce(dialog, &owner, 1, GetParam()), QDialog::Rejected);
    EXPECT_EQ(dialog.accepted, 0);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(owner.alignmentOption, -1);
}

// A run that chose "Win XP OS", then a later one ended otherwise than by OK:
// the caller sees accepted 0 and asks for nothing, although the owner still
// holds the earlier option.
TEST_P(SectorAlignmentNotOkTest, LeavesTheEarlierChoiceWithTheOwner) {
    // Declared outside the inner block because it has to outlive the first dialog and carry its
    // option over to the second.
    RecordingOwner owner;
    {
        QCSectorAlignmentDlg first;
        ASSERT_EQ(RunOnce(first, &owner, 1, Ending::OkButton), QDialog::Accepted);
        ASSERT_EQ(first.accepted, 1);
    }
    QCSectorAlignmentDlg later;
    // Index 0 differs from the stored 1, so a wrong hand-over would overwrite the value checked
    // below.
    EXPECT_EQ(RunOnce(later, &owner, 0, GetParam()), QDialog::Rejected);
    EXPECT_EQ(later.accepted, 0);
    EXPECT_EQ(owner.alignmentOption, 1);
    EXPECT_EQ(owner.calls, std::vector<int>({1}));
}

// Two test bodies times three endings make six tests.
INSTANTIATE_TEST_SUITE_P(Endings, SectorAlignmentNotOkTest,
                         ::testing::Values(Ending::CancelButton, Ending::Escape,
                                           Ending::CloseButton),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so EndingName(), whose texts contain blanks, cannot be used.
                             // The default branch covers OkButton, which is not in the list above.
                             switch (info.param) {
                             case Ending::CancelButton:
                                 return "CancelButton";
                             case Ending::Escape:
                                 return "Escape";
                             case Ending::CloseButton:
                                 return "CloseButton";
                             default:
                                 return "Ok";
                             }
                         });

} // namespace
