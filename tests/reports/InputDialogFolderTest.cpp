// The two folder dialogs of the test-mode downloads, offscreen: their forms,
// the cancelled flag and the folder text their caller reads after exec().
#include "tests/reports/InputDialogRun.h"

#include "ui/reports/QCBiosFolderDlg.h"
#include "ui/reports/QCFolderDlg.h"

#include <QCloseEvent>
#include <QLineEdit>

using namespace inputdialog;

namespace {

// What differs between the two dialogs; their behaviour is the same.
struct FirmwareFolder {
    using Dialog = QCFolderDlg;
    static constexpr const char* kLineEdit = "lfolder";
    // Object names again: here "pushButton" is the OK button, while in the sector-alignment dialog
    // that name belongs to Cancel.
    static constexpr const char* kOk = "pushButton";
    static constexpr const char* kCancel = "pushButton_2";
    // The two presets differ in capitals, and the tests compare exactly, so they cannot share one
    // constant.
    static constexpr const char* kPreset = "Enter folder name";
};

// Must offer the same member names as FirmwareFolder, because the shared tests reach them through
// the template parameter.
struct BiosFolder {
    using Dialog = QCBiosFolderDlg;
    static constexpr const char* kLineEdit = "bfolder";
    static constexpr const char* kOk = "OK";
    static constexpr const char* kCancel = "CANCEL";
    static constexpr const char* kPreset = "Enter Folder Name";
};

// Holds the steps common to both dialogs. The traits supply the dialog type and object names, so a
// test body is written once and no dialog type is named in it.
template <typename Traits> class FolderDialogTest : public ::testing::Test {
protected:
    using Dialog = typename Traits::Dialog;

    static QLineEdit* LineEdit(Dialog& dialog) {
        // The word template is required because the dialog's type depends on Traits; without it
        // the compiler reads the following bracket as less-than.
        return dialog.template findChild<QLineEdit*>(QString::fromLatin1(Traits::kLineEdit));
    }

    // Replaces the line edit's text by typing, as the user would.
    static void Type(Dialog& dialog, const QString& text) {
        QLineEdit* edit = LineEdit(dialog);
        ASSERT_NE(edit, nullptr);
        // Key clicks insert at the cursor, so without clearing the typed text would be mixed with
        // the preset.
        edit->clear();
        QTest::keyClicks(edit, text);
        // Catches lost or altered keys here, before they look like a fault of the dialog. An empty
        // text passes too: no key is sent and the cleared edit stays empty.
        ASSERT_EQ(edit->text(), text);
    }

    // Types inside the running modal loop, then ends the dialog. A failed assertion in Type()
    // leaves only that helper, so End() still runs and the dialog is still ended.
    static int TypeAndEnd(Dialog& dialog, const QString& text, Ending ending) {
        return RunModal(dialog, [&] {
            Type(dialog, text);
            End(dialog, ending, Traits::kOk, Traits::kCancel);
        });
    }
};

using FolderDialogs = ::testing::Types<FirmwareFolder, BiosFolder>;
// Every TYPED_TEST below is compiled and run once per listed type, so adding a third dialog takes
// a traits struct and an entry in the list.
TYPED_TEST_SUITE(FolderDialogTest, FolderDialogs);

TYPED_TEST(FolderDialogTest, StartsCancelledWithNoFolderAndThePresetFocused) {
    typename TypeParam::Dialog dialog;
    EXPECT_EQ(dialog.cancelled, 1);
    EXPECT_TRUE(dialog.folder.isEmpty());
    // The explicit this is needed because the base class depends on the type parameter and its
    // members are not found by plain name.
    QLineEdit* edit = this->LineEdit(dialog);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromLatin1(TypeParam::kPreset));
    EXPECT_TRUE(edit->placeholderText().isEmpty()) << "the preset is content";
    // focusWidget() names the child that will get the focus once the window is active, so the
    // dialog need not be shown.
    EXPECT_EQ(dialog.focusWidget(), edit);
}

TYPED_TEST(FolderDialogTest, OkWithThePresetUntouchedHandsThePresetOver) {
    typename TypeParam::Dialog dialog;
    // Calls RunModal directly because TypeAndEnd would clear the preset first.
    const int result = RunModal(
        dialog, [&] { End(dialog, Ending::OkButton, TypeParam::kOk, TypeParam::kCancel); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.cancelled, 0);
    EXPECT_EQ(dialog.folder, QString::fromLatin1(TypeParam::kPreset));
}

TYPED_TEST(FolderDialogTest, OkHandsTheTypedTextOverUnchanged) {
    // "local" picks a package only when exact, so its case must survive; so
    // must blanks and an empty text, which the caller turns into a folder.
    for (const QString& text : {QStringLiteral("local"), QStringLiteral("Local"), QString(),
                                QStringLiteral("  fw 2/x  "), QStringLiteral("release")}) {
        SCOPED_TRACE(text.toStdString());
        // A new dialog for each text, so a flag or folder left by the previous round cannot make
        // this one pass.
        typename TypeParam::Dialog dialog;
        EXPECT_EQ(this->TypeAndEnd(dialog, text, Ending::OkButton), QDialog::Accepted);
        EXPECT_EQ(dialog.cancelled, 0);
        // QString treats null and empty as equal, so the empty case checks the content and not
        // which of the two is stored.
        EXPECT_EQ(dialog.folder, text);
    }
}

// Escape rejects without a close event, so it reads cancelled only because
// the flag starts at 1: a typed "local" must not go on as a request.
TYPED_TEST(FolderDialogTest, EveryEndingButOkReadsCancelledWithNoFolder) {
    for (Ending ending : {Ending::CancelButton, Ending::Escape, Ending::CloseButton}) {
        SCOPED_TRACE(EndingName(ending));
        typename TypeParam::Dialog dialog;
        EXPECT_EQ(this->TypeAndEnd(dialog, QStringLiteral("local"), ending), QDialog::Rejected);
        EXPECT_EQ(dialog.cancelled, 1);
        EXPECT_TRUE(dialog.folder.isEmpty());
    }
}

TYPED_TEST(FolderDialogTest, CancelAndCloseSetTheFlagAfterAnEarlierOk) {
    for (Ending ending : {Ending::CancelButton, Ending::CloseButton}) {
        SCOPED_TRACE(EndingName(ending));
        typename TypeParam::Dialog dialog;
        ASSERT_EQ(this->TypeAndEnd(dialog, QStringLiteral("fw"), Ending::OkButton),
                  QDialog::Accepted);
        ASSERT_EQ(dialog.cancelled, 0);
        // The same dialog runs twice with different texts, so "fw" in folder afterwards shows that
        // "other" was not stored.
        EXPECT_EQ(this->TypeAndEnd(dialog, QStringLiteral("other"), ending), QDialog::Rejected);
        EXPECT_EQ(dialog.cancelled, 1);
        EXPECT_EQ(dialog.folder, QStringLiteral("fw")) << "only OK stores the folder";
    }
}

TYPED_TEST(FolderDialogTest, CloseEventRejectsAndLetsTheWindowClose) {
    typename TypeParam::Dialog dialog;
    dialog.show();
    QCloseEvent event;
    // A new event counts as accepted, so it is ignored first; otherwise the check below would pass
    // even if the handler did nothing to it.
    event.ignore();
    // sendEvent() delivers synchronously, so the results can be read right away without running
    // the event loop.
    QApplication::sendEvent(&dialog, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(dialog.cancelled, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FirmwareFolderDialogTest, IsMadeAsTheFormSays) {
    QCFolderDlg dialog;
    ExpectForm(dialog, "QCFolderDlg", QSize(343, 170), "Firmware Folder",
               {
                   {"pushButton", "QPushButton", "OK", QRect(70, 110, 75, 23)},
                   {"pushButton_2", "QPushButton", "CANCEL", QRect(190, 110, 75, 23)},
                   {"lfolder", "QLineEdit", "Enter folder name", QRect(150, 30, 171, 31)},
                   {"label", "QLabel", "Enter Firmware Folder", QRect(20, 40, 110, 13)},
               });
    // closeEvent is in the list because this class declares it as a slot; the signature is in
    // normalised form, with parameter types and no names.
    EXPECT_EQ(OwnSlots(QCFolderDlg::staticMetaObject),
              QStringList({"void on_pushButton_clicked()", "void on_pushButton_2_clicked()",
                           "void closeEvent(QCloseEvent*)"}));
}

TEST(BiosFolderDialogTest, IsMadeAsTheFormSays) {
    QCBiosFolderDlg dialog;
    // Rows are found by object name, so their order here does not matter to the check.
    ExpectForm(dialog, "QCBiosFolderDlg", QSize(343, 170), "Dialog",
               {
                   {"label", "QLabel", "Enter BIOS Folder", QRect(20, 40, 100, 13)},
                   {"bfolder", "QLineEdit", "Enter Folder Name", QRect(150, 30, 150, 20)},
                   {"OK", "QPushButton", "OK", QRect(70, 110, 75, 23)},
                   {"CANCEL", "QPushButton", "CANCEL", QRect(190, 110, 75, 23)},
               });
    // The cancel slot returns bool here but void in QCFolderDlg, which is why the return-value
    // test exists for this dialog alone.
    EXPECT_EQ(OwnSlots(QCBiosFolderDlg::staticMetaObject),
              QStringList({"bool on_CANCEL_clicked()", "void on_OK_clicked()",
                           "void closeEvent(QCloseEvent*)"}));
}

TEST(FolderDialogTextsTest, FormTextsAreTranslatedUnderTheClassNameButThePresetIsNot) {
    // Installed before both dialogs are built, so the form texts of both come back tagged with
    // their own class name.
    TaggingTranslator translator;
    QCFolderDlg firmware;
    EXPECT_EQ(firmware.windowTitle(), QStringLiteral("[QCFolderDlg]Firmware Folder"));
    EXPECT_EQ(firmware.findChild<QAbstractButton*>(QStringLiteral("pushButton_2"))->text(),
              QStringLiteral("[QCFolderDlg]CANCEL"));
    EXPECT_EQ(firmware.findChild<QLineEdit*>(QStringLiteral("lfolder"))->text(),
              QStringLiteral("Enter folder name"));
    QCBiosFolderDlg bios;
    EXPECT_EQ(bios.windowTitle(), QStringLiteral("[QCBiosFolderDlg]Dialog"));
    // Reading the text as a property works through a plain QWidget pointer, without the label's
    // own type.
    EXPECT_EQ(bios.findChild<QWidget*>(QStringLiteral("label"))->property("text").toString(),
              QStringLiteral("[QCBiosFolderDlg]Enter BIOS Folder"));
    EXPECT_EQ(bios.findChild<QLineEdit*>(QStringLiteral("bfolder"))->text(),
              QStringLiteral("Enter Folder Name"));
}

TEST(BiosFolderDialogTest, CancelSlotClosesTheDialogAndReturnsFalse) {
    QCBiosFolderDlg dialog;
    dialog.show();
    // The opposite of the expected result, so an unset return value would be noticed.
    bool returned = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "on_CANCEL_clicked", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, returned)));
    EXPECT_FALSE(returned);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.cancelled, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
