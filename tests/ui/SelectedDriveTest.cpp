// The dialog's copy of the drive table, the selection and the questions
// about the selected drive.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "ui/ToolboxState.h"

#include <cstring>

using namespace uitest;

namespace {

using SelectedDriveTest = DialogTest;

TEST_F(SelectedDriveTest, NoSelectionGivesTheNoSelectionAnswers) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // The listed drive is a PlatformHx one, which would count as Zentria if selected. The false
    // answer below therefore comes from the missing selection and not from the record.
    ListDrives({MakeDrive(0, "KYT S100", "13630001", PlatformHx)});
    ASSERT_EQ(dialog->GetSelectedDrive(), -1);
    EXPECT_EQ(dialog->GetSelectedDriveName(), "No Drive Selected");
    // The text getters answer with a single space, not an empty string, when nothing is selected.
    for (const QString& text : {dialog->GetSelectedModel(), dialog->GetSelectedWwnText(),
                                dialog->GetSelectedCapacityText(), dialog->GetSelectedSerial(),
                                dialog->GetSelectedFirmware(), dialog->GetSelectedBiosVersion()})
        EXPECT_EQ(text, " ");
    EXPECT_FALSE(dialog->SelectedDriveHasBios());
    EXPECT_FALSE(dialog->IsSorvikPlatform());
    EXPECT_FALSE(dialog->IsZentriaDrive()) << "even though the only drive is one";
}

// Drive number 4 sits at row 1, so row and number can't be mixed up: GetSelectedDrive gives the
// row, 1, while the name is built from the record's number, "Drive4". Row 0 holds a different
// drive that would show up in the answers if the wrong row were read.
TEST_F(SelectedDriveTest, ASelectionAnswersFromItsRecord) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord bios = MakeDrive(4, "KYT B300", "S3000200");
    bios.hasBios = true;
    bios.biosVersion = "B1.07";
    ListDrives({MakeDrive(0, "KYT S100", "S1000100"), bios});
    dialog->OnDriveSelected(1);
    EXPECT_EQ(dialog->GetSelectedDrive(), 1);
    EXPECT_EQ(dialog->GetSelectedDriveName(), "Drive4");
    EXPECT_EQ(dialog->GetSelectedModel(), "KYT B300");
    EXPECT_EQ(dialog->GetSelectedWwnText(), bios.wwnText);
    EXPECT_EQ(dialog->GetSelectedCapacityText(), "600GB");
    EXPECT_EQ(dialog->GetSelectedSerial(), "SN000004");
    EXPECT_EQ(dialog->GetSelectedFirmware(), "S3000200");
    EXPECT_EQ(dialog->GetSelectedBiosVersion(), "B1.07");
    EXPECT_TRUE(dialog->SelectedDriveHasBios());
    EXPECT_TRUE(dialog->IsSorvikPlatform());
}

// The inputs that IsZentriaDrive decides on, with the expected answer. A case's position in the
// table is also its drive number and its row in the dialog.
struct ZentriaCase {
    const char* what;
    const char* firmware;
    int platform;
    const char* configId;
    bool zentria;
};

// The config ID "1B2" does not qualify a drive by itself, as the 1364 row shows, so the true
// answers beside it come from the platform or the firmware. Likewise firmware "S1000100" on
// PlatformSorvik gives false in the last row, so the "E0000001" row is decided by its config ID
// alone.
const ZentriaCase kZentriaCases[] = {
    {"Sorvik drive with firmware 1363...", "1363ABCD", PlatformSorvik, "2A0", true},
    {"firmware of only 1, 3 and 6, digit config", "136", PlatformSorvik, "1B2", false},
    {"firmware 1364...", "1364ABCD", PlatformSorvik, "1B2", false},
    {"PlatformHx drive", "S1000100", PlatformHx, "1B2", true},
    {"firmware starting with E", "E1234567", PlatformSorvik, "", true},
    {"firmware starting with H", "H1234567", PlatformSorvik, "1B2", true},
    {"lower-case e is not E", "e1234567", PlatformSorvik, "1B2", false},
    {"config ID starting with E", "S1000100", PlatformSorvik, "E0000001", true},
    {"config ID starting with H, empty firmware", "", PlatformSorvik, "H1", true},
    {"nothing of the sort", "S1000100", PlatformSorvik, "", false},
};

TEST_F(SelectedDriveTest, IsZentriaDriveFollowsItsRules) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<DriveRecord> records;
    for (const ZentriaCase& c : kZentriaCases) {
        DriveRecord record =
            MakeDrive(static_cast<int>(records.size()), "KYT", c.firmware, c.platform);
        // At most 8 bytes are copied and no terminator is added: "E0000001" supplies all 8, while
        // "H1" supplies 2 and leaves the rest as MakeDrive set them. Code reading configId can't
        // rely on a closing NUL.
        std::memcpy(record.configId, c.configId, std::min<size_t>(8, std::strlen(c.configId)));
        records.push_back(record);
    }
    // All the cases are listed in one scan; the loop then only moves the selection from row to
    // row.
    ListDrives(records);
    for (int i = 0; i < static_cast<int>(std::size(kZentriaCases)); ++i) {
        SCOPED_TRACE(kZentriaCases[i].what);
        dialog->OnDriveSelected(i);
        EXPECT_EQ(dialog->IsZentriaDrive(), kZentriaCases[i].zentria);
    }
}

// GetDieSizeText takes a row of its own and needs no selection. With two drives listed, -1 and 2
// are the nearest rows outside the table on either side.
TEST_F(SelectedDriveTest, DieSizeTextStopsAtItsNulAndOutsideTheTableIsEmpty) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord full = MakeDrive(0, "KYT", "S1");
    // With every byte filled, the reader must stop at the end of the array. The expected 40
    // characters are the full size of the field.
    std::memset(full.dieSizeText, 'x', sizeof full.dieSizeText); // no NUL at all
    DriveRecord shortText = MakeDrive(1, "KYT", "S1");
    std::strcpy(shortText.dieSizeText, "Die Size: 32Gb");
    ListDrives({full, shortText});
    EXPECT_EQ(dialog->GetDieSizeText(-1), "");
    EXPECT_EQ(dialog->GetDieSizeText(2), "");
    EXPECT_EQ(dialog->GetDieSizeText(1), "Die Size: 32Gb");
    EXPECT_EQ(dialog->GetDieSizeText(0), QString(40, QLatin1Char('x')));
}

TEST_F(SelectedDriveTest, RefreshCopiesEveryFieldButTheSmartData) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = MakeDrive(2, "KYT S100", "S1000100");
    // The first and last of the 512 identify bytes are set, so a copy that stops short would be
    // noticed.
    record.identify[0] = 0x40;
    record.identify[511] = 0xa5;
    record.vendorWordA = 0x12345678;
    record.capacityLow = 0x9abcdef0;
    record.transport = 2;
    std::memcpy(record.configId, "2ABCDEFG", 8);
    // Publishing changes the engine's table only; the dialog takes its copy when
    // StatusScanComplete arrives. The SMART data is stored between the two, so the null pointer in
    // the copy means it was left out, not that it was yet to come.
    engine->PublishDriveTable(&record, 1);
    uint8_t smart[512] = {0x10};
    ASSERT_TRUE(engine->StoreSmartData(0, smart));
    QCToolboxDlg::OnEngineStatus(dialog.get(), StatusScanComplete, 0);

    ASSERT_EQ(dialog->driveCount, 1);
    ASSERT_EQ(toolbox::uiDriveTable.size(), 1u);
    const DriveRecord& copy = toolbox::uiDriveTable[0];
    EXPECT_EQ(copy.path, record.path);
    EXPECT_EQ(copy.serial, "SN000002");
    EXPECT_EQ(copy.identify[0], 0x40);
    EXPECT_EQ(copy.identify[511], 0xa5);
    EXPECT_EQ(copy.vendorWordA, 0x12345678u);
    EXPECT_EQ(copy.capacityLow, 0x9abcdef0u);
    EXPECT_EQ(copy.transport, 2);
    EXPECT_EQ(std::memcmp(copy.configId, "2ABCDEFG", 8), 0);
    EXPECT_EQ(copy.smartData, nullptr);
}

// A selection survives a refresh only if the same row still holds the same drive, judged by path
// and serial. Firmware may change, as from S1 to S2 here. A chosen drive that moves to another row
// is not followed; the selection is dropped to -1.
TEST_F(SelectedDriveTest, ARefreshKeepsTheSelectionValid) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "A", "S1"), MakeDrive(1, "B", "S1"), MakeDrive(2, "C", "S1")});
    dialog->OnDriveSelected(0);
    ListDrives({MakeDrive(0, "A", "S2"), MakeDrive(6, "E", "S1")});
    EXPECT_EQ(dialog->GetSelectedDrive(), 0) << "the chosen drive is still at its row";
    EXPECT_EQ(dialog->GetSelectedFirmware(), "S2") << "as the new scan lists it";
    EXPECT_TRUE(DriveTabsEnabled());

    // Another drive at the selected row is not the one the user chose.
    ListDrives({MakeDrive(5, "D", "S1"), MakeDrive(0, "A", "S2")});
    EXPECT_EQ(dialog->GetSelectedDrive(), -1) << "another drive at the row";
    EXPECT_TRUE(DriveTabsDisabled());
    EXPECT_TRUE(Find<QLabel>("lmodel")->isHidden()) << "its details are not shown";

    // The last refresh cleared the selection, so a row has to be chosen again before the next case
    // can show it being lost.
    dialog->OnDriveSelected(1);
    DriveRecord sameRowOtherSerial = MakeDrive(0, "A", "S2");
    sameRowOtherSerial.serial = "SN999999";
    ListDrives({MakeDrive(5, "D", "S1"), sameRowOtherSerial});
    EXPECT_EQ(dialog->GetSelectedDrive(), -1) << "the same path with another serial";

    dialog->OnDriveSelected(1);
    // Row 1 is selected but the new table has only row 0, so the old index must be dropped before
    // anything reads a record through it.
    ListDrives({MakeDrive(5, "D", "S1")});
    EXPECT_EQ(dialog->GetSelectedDrive(), -1) << "the selected row is gone";
    EXPECT_EQ(dialog->GetSelectedDriveName(), "No Drive Selected");
    EXPECT_TRUE(DriveTabsDisabled());
    EXPECT_EQ(dialog->driveCount, 1);

    dialog->OnDriveSelected(0);
    // An empty scan clears the selection as well and reports through the status text that no drive
    // was found.
    ListDrives({});
    EXPECT_EQ(dialog->GetSelectedDrive(), -1);
    EXPECT_EQ(dialog->driveCount, 0);
    EXPECT_EQ(StatusText(), "No KYT Technology drive found!");
}

// OnEngineDriveInfo refreshes a single row from the engine's table, unlike a completed scan, which
// copies the whole table.
TEST_F(SelectedDriveTest, DriveInfoUpdatesOneCopyAndIgnoresBadIndexes) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "Old", "S1"), MakeDrive(1, "Other", "S1")});
    dialog->OnDriveSelected(0);
    const std::vector<DriveRecord> changed = {MakeDrive(0, "New", "S2"),
                                              MakeDrive(1, "Moved", "S1")};
    // Both engine records now differ from the dialog's copies, so any row copied without being
    // asked for would show as "New" or "Moved".
    engine->PublishDriveTable(changed.data(), 2);

    // -1 and 2 lie just outside the two rows. The model staying "Old" shows that neither these
    // calls nor the publishing itself touched the selected copy.
    QCToolboxDlg::OnEngineDriveInfo(dialog.get(), -1);
    QCToolboxDlg::OnEngineDriveInfo(dialog.get(), 2);
    EXPECT_EQ(dialog->GetSelectedModel(), "Old");

    QCToolboxDlg::OnEngineDriveInfo(dialog.get(), 0);
    EXPECT_EQ(dialog->GetSelectedModel(), "New");
    EXPECT_EQ(Find<QLabel>("lmodeldata")->text(), "New") << "the selected drive's details follow";
    EXPECT_EQ(Find<QLabel>("lfirmdata")->text(), "S2");
    // Row 1 still reads "Other" although the engine holds "Moved" for it, since only row 0 was
    // named.
    dialog->OnDriveSelected(1);
    EXPECT_EQ(dialog->GetSelectedModel(), "Other") << "only the named record is copied";
}

// The option starts at -1, before any choice is made, and SetAlignmentOption keeps the number it
// is given.
TEST_F(SelectedDriveTest, AlignmentOptionIsStored) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->alignmentOption, -1);
    dialog->SetAlignmentOption(2);
    EXPECT_EQ(dialog->alignmentOption, 2);
}

} // namespace
