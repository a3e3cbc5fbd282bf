// The Drives page: its form, the list rows, the reset, the details of the
// selected drive and the row-selection slots.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "ui/QCDrives.h"
#include "ui_QCDrives.h"

#include <QTest>

#include <memory>

using namespace uitest;

namespace {

// Fixture for the tests below. Each one starts with an open dialog and the page found inside it,
// then acts on the page directly, through the dialog's selection calls or by simulated input, and
// reads the result from the form's labels, the list and the dialog's selection.
class DrivesPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
        // A fatal assertion ends only the function it is in, so one raised inside OpenDialog would
        // not stop SetUp. This check does, before the dialog is searched.
        ASSERT_FALSE(HasFatalFailure());
        page = dialog->findChild<QCDrives*>();
        ASSERT_NE(page, nullptr);
    }

    // The labels of the first five rows and of the BIOS row.
    std::vector<QLabel*> RowLabels() const {
        // Caption and value of five rows. The BIOS pair is left out because its visibility also
        // depends on the record, so the tests check it separately.
        return {page->ui->lmodel, page->ui->lmodeldata, page->ui->lcty,    page->ui->lctydata,
                page->ui->lfirm,  page->ui->lfirmdata,  page->ui->lserial, page->ui->lserialdata,
                page->ui->lwwn,   page->ui->lwwndata};
    }
    // Unlike RowLabels, this includes the BIOS caption: a reset has to hide all six, whatever the
    // last record showed.
    std::vector<QLabel*> Captions() const {
        return {page->ui->lmodel, page->ui->lcty, page->ui->lserial,
                page->ui->lfirm,  page->ui->lwwn, page->ui->lBIOSRev};
    }
    std::vector<QLabel*> Values() const {
        return {page->ui->lmodeldata, page->ui->lctydata, page->ui->lserialdata,
                page->ui->lfirmdata,  page->ui->lwwndata, page->ui->lBIOSRevData};
    }

    // Found in SetUp and owned by the dialog, not by the fixture.
    QCDrives* page = nullptr;
};

// One expected child of the page. An empty text is still compared and demands an empty label,
// while null skips the comparison, so a widget that is not a label must have null here.
struct FormWidget {
    const char* name;
    QRect geometry;
    const char* text; // null: not a label
};

// The order of the entries is part of the test: it is the order in which the form creates its
// children, so sorting the table would make it fail.
const FormWidget kFormWidgets[] = {
    {"label_12", QRect(120, 7, 0, 0), "No Drive Selected"},
    {"packageListvalues", QRect(10, 57, 201, 121), nullptr},
    {"lfirm", QRect(220, 121, 100, 16), "Firmware:"},
    {"lserialdata", QRect(340, 100, 141, 16), ""},
    {"label_11", QRect(10, 7, 0, 0), "Drives"},
    {"lwwn", QRect(220, 144, 70, 13), "WWN:"},
    {"lwwndata", QRect(340, 144, 141, 16), ""},
    {"lmodel", QRect(220, 57, 100, 16), "Model Number:"},
    {"lctydata", QRect(340, 77, 141, 16), ""},
    {"lserial", QRect(220, 100, 110, 16), "Serial Number:"},
    {"listWidget", QRect(60, -3, 0, 0), nullptr},
    {"lcty", QRect(220, 77, 80, 20), "Capacity:"},
    {"lmodeldata", QRect(340, 57, 141, 16), ""},
    {"lfirmdata", QRect(340, 121, 141, 16), ""},
    {"lBIOSRev", QRect(220, 166, 100, 13), "BIOS Revision:"},
    {"lBIOSRevData", QRect(340, 166, 70, 13), ""},
};

TEST_F(DrivesPageTest, FormHoldsItsWidgetsInOrder) {
    EXPECT_EQ(page->objectName(), "QCDrives");
    EXPECT_EQ(page->size(), QSize(482, 236));
    EXPECT_EQ(page->windowTitle(), "Dialog");
    EXPECT_EQ(page->styleSheet(), "background-color: white;");
    // QObject lists children in the order they were added, and raising or lowering a widget
    // changes that order, so the positions are read from this single copy.
    const QObjectList children = page->children();
    int position = 0;
    for (const FormWidget& expected : kFormWidgets) {
        SCOPED_TRACE(expected.name);
        // Only direct children count; a widget of the same name nested deeper would have no index
        // in the list above.
        QWidget* widget = page->findChild<QWidget*>(expected.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), expected.geometry);
        const int index = static_cast<int>(children.indexOf(widget));
        // In effect index >= position. The first widget may be at 0, and a missing one (-1) fails
        // because -1 is not greater than -1. After a widget at 3 the next needs 3 or more, and 3
        // is already taken, so the order is strict while other children may lie in between.
        EXPECT_GT(index, position - 1) << "created in the form's order";
        position = index;
        if (expected.text) {
            EXPECT_EQ(qobject_cast<QLabel*>(widget)->text(), expected.text);
        }
    }
    EXPECT_EQ(page->ui->packageListvalues->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // 16777215 is Qt's QWIDGETSIZE_MAX, meaning no limit, so only the width is bounded.
    EXPECT_EQ(page->ui->lmodeldata->maximumSize(), QSize(300, 16777215));
}

TEST_F(DrivesPageTest, ListRowsNameTheDriveNumberAndTheModelAsStored) {
    // A null array is valid together with a count of zero and gives an empty list.
    page->FillDriveList(nullptr, 0);
    EXPECT_EQ(page->ui->packageListvalues->count(), 0);

    // The numbers 10, 0, 2 are deliberately unsorted: the rows must keep the array's order,
    // because a row is later used as the record's index.
    const DriveRecord records[] = {MakeDrive(10, "X", "S1"), MakeDrive(0, " KYT S100  ", "S1"),
                                   MakeDrive(2, "M", "S1")};
    page->FillDriveList(records, 3);
    ASSERT_EQ(page->ui->packageListvalues->count(), 3);
    EXPECT_EQ(page->ui->packageListvalues->item(0)->text(), "Drive10 - X");
    // Two spaces follow the dash, one from the separator and one from the model, and the trailing
    // spaces stay too: the model is not trimmed.
    EXPECT_EQ(page->ui->packageListvalues->item(1)->text(), "Drive0 -  KYT S100  ");
    EXPECT_EQ(page->ui->packageListvalues->item(2)->text(), "Drive2 - M");
    EXPECT_EQ(page->ui->packageListvalues->currentRow(), -1) << "no row is made current";
    EXPECT_TRUE(page->ui->packageListvalues->selectedItems().isEmpty());
    EXPECT_EQ(dialog->GetSelectedDrive(), -1);

    page->FillDriveList(records, 1);
    EXPECT_EQ(page->ui->packageListvalues->count(), 1) << "a new fill replaces every row";
}

TEST_F(DrivesPageTest, ResetHidesTheCaptionsAndEmptiesTheValues) {
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    // Makes sure the captions were showing, otherwise finding them hidden after the reset would
    // prove nothing.
    ASSERT_FALSE(page->ui->lmodel->isHidden());
    page->ResetPage();
    for (QLabel* caption : Captions()) {
        SCOPED_TRACE(caption->objectName().toStdString());
        EXPECT_TRUE(caption->isHidden());
        // QFont::family returns the requested family, so this holds even where Arial is not
        // installed.
        EXPECT_EQ(caption->font().family(), "Arial");
        EXPECT_EQ(caption->font().pointSize(), 10);
        EXPECT_TRUE(caption->font().bold());
    }
    for (QLabel* value : Values()) {
        SCOPED_TRACE(value->objectName().toStdString());
        EXPECT_TRUE(value->text().isEmpty());
    }
    EXPECT_FALSE(page->ui->lmodeldata->isHidden()) << "values are emptied, not hidden";
    EXPECT_EQ(page->ui->packageListvalues->count(), 1) << "the list is not touched";
}

TEST_F(DrivesPageTest, DetailsOfTheSelectedDrive) {
    DriveRecord record = MakeDrive(7, "KYT S100 240", "S1000100");
    ListDrives({record});
    dialog->OnDriveSelected(0);
    EXPECT_EQ(page->ui->lmodeldata->text(), "KYT S100 240");
    EXPECT_EQ(page->ui->lctydata->text(), "960GB");
    EXPECT_EQ(page->ui->lserialdata->text(), "SN000007");
    EXPECT_EQ(page->ui->lfirmdata->text(), "S1000100");
    EXPECT_EQ(page->ui->lwwndata->text(), record.wwnText);
    // isVisible is true only if every ancestor is shown as well, so this also requires the page
    // itself to be on screen. isHidden, used for the BIOS pair, looks at the widget's own state
    // alone.
    for (QLabel* label : RowLabels())
        EXPECT_TRUE(label->isVisible()) << label->objectName().toStdString();
    EXPECT_TRUE(page->ui->lBIOSRev->isHidden());
    EXPECT_TRUE(page->ui->lBIOSRevData->isHidden());
}

TEST_F(DrivesPageTest, NoSelectionHidesTheRowsAndKeepsTheirTexts) {
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusClear, 0);
    ListDrives({}); // the selected drive is gone
    for (QLabel* label : RowLabels())
        EXPECT_TRUE(label->isHidden()) << label->objectName().toStdString();
    EXPECT_TRUE(page->ui->lBIOSRev->isHidden());
    EXPECT_TRUE(page->ui->lBIOSRevData->isHidden());
    // Losing the selection only hides the labels; it is ResetPage that empties the values.
    EXPECT_EQ(page->ui->lmodeldata->text(), "KYT S100");
}

struct FirmwareCase {
    const char* firmware;
    int platform;
    const char* shown;
};

// When the first letter is a capital E, the three characters after the first five are read as
// hexadecimal: E12340FF gives 0FF, shown as 255, and E1234010 gives 010, shown as 16. Three
// characters that are not hexadecimal, or fewer than three, give 0. The other revisions here
// appear unchanged.
const FirmwareCase kFirmwareCases[] = {
    {"E12340FF", PlatformHx, "255"},
    {"E1234XYZ", PlatformHx, "0"},
    {"E1234", PlatformHx, "0"},
    {"E12340F", PlatformHx, "0"},       // seven characters: not three digits
    {"E1234010", PlatformSorvik, "16"}, // Zentria by its first letter
    {"e12340FF", PlatformHx, "e12340FF"},
    {"H12340FF", PlatformHx, "H12340FF"},
    {"", PlatformHx, ""},
    {"S12340FF", PlatformSorvik, "S12340FF"}, // not a Zentria-platform drive
};

TEST_F(DrivesPageTest, ZentriaFirmwareShowsItsNumber) {
    std::vector<DriveRecord> records;
    // Each record's drive number equals its index, so selecting row i below shows case i.
    for (const FirmwareCase& c : kFirmwareCases)
        records.push_back(
            MakeDrive(static_cast<int>(records.size()), "KYT", c.firmware, c.platform));
    ListDrives(records);
    for (int i = 0; i < static_cast<int>(std::size(kFirmwareCases)); ++i) {
        SCOPED_TRACE(kFirmwareCases[i].firmware);
        dialog->OnDriveSelected(i);
        EXPECT_EQ(page->ui->lfirmdata->text(), kFirmwareCases[i].shown);
    }
}

struct BiosCase {
    bool hasBios;
    const char* version;
    bool shown;
};

// The shown row comes first, so the later cases also prove that selecting another drive hides a
// BIOS row that was visible.
const BiosCase kBiosCases[] = {
    {true, "B1.07", true},
    {true, "", false},
    {false, "B1.07", false},
    {false, "", false},
};

TEST_F(DrivesPageTest, BiosRowNeedsTheFlagAndAVersion) {
    std::vector<DriveRecord> records;
    for (const BiosCase& c : kBiosCases) {
        DriveRecord record = MakeDrive(static_cast<int>(records.size()), "KYT B", "S1");
        record.hasBios = c.hasBios;
        record.biosVersion = c.version;
        records.push_back(record);
    }
    ListDrives(records);
    for (int i = 0; i < static_cast<int>(std::size(kBiosCases)); ++i) {
        SCOPED_TRACE(i);
        dialog->OnDriveSelected(i);
        EXPECT_EQ(page->ui->lBIOSRev->isVisible(), kBiosCases[i].shown);
        EXPECT_EQ(page->ui->lBIOSRevData->isVisible(), kBiosCases[i].shown);
        // The text is set even when the row is hidden: the third case keeps B1.07 in a label that
        // is not visible.
        EXPECT_EQ(page->ui->lBIOSRevData->text(), kBiosCases[i].version);
    }
}

TEST_F(DrivesPageTest, ClickingARowSelectsItsRecord) {
    // Drive numbers 3 and 9 differ from rows 0 and 1, so the expected selection of 1 cannot be
    // mistaken for a drive number.
    ListDrives({MakeDrive(3, "A", "S1"), MakeDrive(9, "B", "S2")});
    QListWidget* list = page->ui->packageListvalues;
    // An item view takes its mouse input on the viewport, and visualItemRect is in viewport
    // coordinates, so both must be used together.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog->GetSelectedDrive(), 1) << "the row is the record's index";
    EXPECT_EQ(page->ui->lmodeldata->text(), "B");
    EXPECT_TRUE(page->ui->lmodel->isVisible());

    // Pressing the row that is already current selects it again (itemPressed).
    dialog->HlpCreateDrivesPage();
    // The dialog has dropped its selection while the list still has its rows, so the next click
    // must set it anew.
    ASSERT_EQ(dialog->GetSelectedDrive(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog->GetSelectedDrive(), 1);
}

TEST_F(DrivesPageTest, KeyboardSelectionSelectsToo) {
    ListDrives({MakeDrive(3, "A", "S1"), MakeDrive(9, "B", "S2")});
    QListWidget* list = page->ui->packageListvalues;
    // No mouse press happens in this test, so the selection has to follow the change of the
    // current row alone.
    list->setCurrentRow(0);
    EXPECT_EQ(dialog->GetSelectedDrive(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(dialog->GetSelectedDrive(), 1);
}

// A refill, empty or not, calls nothing. The list's current row differs
// from the dialog's selection here, so a refill that reported that row would
// move the selection to it.
TEST_F(DrivesPageTest, ClearingTheListWhileARowIsSelectedCallsNothing) {
    const std::vector<DriveRecord> records = {MakeDrive(3, "A", "S1"), MakeDrive(9, "B", "S2")};
    QListWidget* list = page->ui->packageListvalues;
    // The value is the count passed to the refill: 0 empties the list, 2 puts the same records
    // back.
    for (int refill : {0, 2}) {
        SCOPED_TRACE(refill);
        ListDrives(records);
        list->setCurrentRow(1);
        ASSERT_EQ(dialog->GetSelectedDrive(), 1);
        // Moves only the dialog's selection to 0; the list stays on row 1, which makes the two
        // differ.
        dialog->OnDriveSelected(0);
        page->FillDriveList(records.data(), refill);
        EXPECT_EQ(list->count(), refill);
        EXPECT_EQ(list->currentRow(), -1);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(dialog->GetSelectedDrive(), 0) << "the selection is the dialog's, not the list's";
        EXPECT_EQ(page->ui->lmodeldata->text().toStdString(), "A");
    }
}

// As a user does it: a row chosen, then the Drives tab, and the rescan lists
// another drive at that row. Nothing is selected afterwards, the three tabs
// stay disabled and no drive's details are shown.
TEST_F(DrivesPageTest, ARescanAfterTheDrivesTabSelectsNothing) {
    std::unique_ptr<simulated::SimulatedBackend> demo = simulated::makeDemoSet();
    platform::installBackend(demo.get());
    // Declared after demo and so destroyed before it: the back end is uninstalled while it still
    // exists, also when a failed ASSERT leaves the test early.
    struct Restore {
        ~Restore() { platform::installBackend(nullptr); }
    } restore;
    QListWidget* list = page->ui->packageListvalues;
    QTest::mouseClick(dialog->ui->btn_Drive, Qt::LeftButton);
    // The rows arrive some time after the click, so the events have to be pumped until the scan
    // has filled the list.
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 6; }));
    // Nine characters cover "Drive2 - ", which checks the drive number and leaves the model out.
    ASSERT_EQ(list->item(1)->text().left(9), "Drive2 - ");
    ASSERT_EQ(list->item(2)->text().left(9), "Drive3 - ");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(dialog->GetSelectedDriveName(), "Drive3");
    ASSERT_TRUE(DriveTabsEnabled());
    ASSERT_FALSE(page->ui->lmodeldata->text().isEmpty());

    // Drive 2 is gone by the rescan: Drive4 moves up to the row of Drive3.
    demo->removeDrive(2);
    QTest::mouseClick(dialog->ui->btn_Drive, Qt::LeftButton);
    // The old six rows stay until the rescan completes, so a count of five can only be the new
    // list.
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 5; }));
    ASSERT_EQ(list->item(2)->text().left(9), "Drive4 - ");
    // A kept index of 2 would now point at Drive4, a drive the user never chose.
    EXPECT_EQ(dialog->GetSelectedDrive(), -1);
    EXPECT_EQ(dialog->GetSelectedDriveName().toStdString(), "No Drive Selected");
    EXPECT_TRUE(DriveTabsDisabled());
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    for (QLabel* caption : Captions())
        EXPECT_TRUE(caption->isHidden()) << caption->objectName().toStdString();
    for (QLabel* value : Values())
        EXPECT_TRUE(value->text().isEmpty()) << value->objectName().toStdString();
}

TEST_F(DrivesPageTest, ChoosingTheDrivesTabAgainResetsTheDetails) {
    ListDrives({MakeDrive(3, "A", "S1")});
    dialog->OnDriveSelected(0);
    QTest::mouseClick(dialog->ui->btn_Drive, Qt::LeftButton);
    // Nothing is pumped after the click, so the reset must happen within the click itself and not
    // wait for the scan's result.
    for (QLabel* caption : Captions())
        EXPECT_TRUE(caption->isHidden()) << caption->objectName().toStdString();
    for (QLabel* value : Values())
        EXPECT_TRUE(value->text().isEmpty()) << value->objectName().toStdString();
    EXPECT_EQ(page->ui->packageListvalues->count(), 1) << "until the new scan completes";
}

} // namespace
