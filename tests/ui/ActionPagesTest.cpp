// The Tools, Security and Details pages: their construction (fonts, icons,
// members, the hidden rows, the die-size button connected by hand), the
// refresh with and without a selection, and the buttons' slots, which check
// the selection and hand the action to the main dialog.
// The form headers are generated for this program from ui/forms.
#include "ui_QCDetails.h"
#include "ui_QCSecurity.h"
#include "ui_QCTools.h"

#include "ActionHarness.h"

#include <QMetaMethod>
#include <QTest>

using namespace uitest;
using MB = QMessageBox;

namespace {

// The slots a page declares, in order.
std::vector<std::string> OwnSlots(const QMetaObject& meta) {
    std::vector<std::string> names;
    // methodCount() counts inherited methods too, and methodOffset() is where the class's own
    // begin, so the loop passes over the slots of QWidget and its bases. The type test then leaves
    // out signals and invokable methods.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            names.push_back(meta.method(i).methodSignature().toStdString());
    return names;
}

// SCOPED_TRACE adds the label's object name to each failure below; callers pass several labels
// through one loop, and a line number alone would not tell which one is wrong. The checks are
// EXPECTs, so one failure does not hide the rest.
void ExpectRowTitleFont(const QLabel* label) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->font().family(), "Times New Roman");
    EXPECT_EQ(label->font().pointSize(), 9);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    EXPECT_FALSE(label->font().italic());
}

void ExpectRowButton(const QPushButton* button) {
    EXPECT_EQ(button->iconSize(), QSize(35, 35));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(button->isFlat());
}

// ---- Construction, without the main dialog -------------------------------

class PageConstructionTest : public ::testing::Test {
protected:
    void SetUp() override { windowsfonts::Install(); }
};

TEST_F(PageConstructionTest, ToolsPageOnItsOwn) {
    QCTools page(nullptr);
    EXPECT_EQ(page.owner, nullptr);
    // Qt connects such slots by the object name inside their own names, so a renamed slot or
    // button loses its connection without a compile error. Comparing the exact list catches a
    // renamed slot as well as an added one.
    EXPECT_EQ(OwnSlots(QCTools::staticMetaObject),
              (std::vector<std::string>{"on_btnBIOS_clicked()", "on_btnFormat_clicked()",
                                        "on_btnUpdate_clicked()"}));
    EXPECT_EQ(page.size(), QSize(426, 250));
    EXPECT_EQ(page.updateButton, page.ui->btnUpdate);
    EXPECT_EQ(page.formatButton, page.ui->btnFormat);
    EXPECT_EQ(page.biosButton, page.ui->btnBIOS);
    for (QPushButton* b : {page.updateButton, page.formatButton, page.biosButton})
        ExpectRowButton(b);
    for (QLabel* title : {page.ui->lupd, page.ui->lfrmt, page.ui->lBIOS})
        ExpectRowTitleFont(title);
    EXPECT_EQ(page.ui->label->text(), "Tools  No Drive Selected");
    EXPECT_FALSE(page.ui->btnBIOS->isEnabled());
    EXPECT_TRUE(page.ui->btnUpdate->isEnabled());
    // The page is not shown here, so isVisible() would be false for its children whatever their
    // state. isHidden() tells them apart: it is true for a child that was hidden itself, and false
    // for lBIOS below, which only waits for its parent.
    for (QWidget* w :
         std::initializer_list<QWidget*>{page.ui->btnFormat, page.ui->lfrmt, page.ui->lfrmtDesc})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(page.ui->lBIOS->isHidden());
    EXPECT_FALSE(page.ui->lBIOSDesc->isHidden());
}

TEST_F(PageConstructionTest, SecurityPageOnItsOwn) {
    QCSecurity page(nullptr);
    EXPECT_EQ(page.owner, nullptr);
    EXPECT_EQ(OwnSlots(QCSecurity::staticMetaObject),
              std::vector<std::string>{"on_btn_Security_clicked()"});
    EXPECT_EQ(page.size(), QSize(344, 196));
    EXPECT_EQ(page.eraseButton, page.ui->btn_Security);
    ExpectRowButton(page.eraseButton);
    ExpectRowTitleFont(page.ui->lsecure);
    EXPECT_EQ(page.ui->label->text(), "Security  No Drive Selected");
}

TEST_F(PageConstructionTest, DetailsPageOnItsOwnWithTheDieSizeRowHidden) {
    QCDetails page(nullptr);
    EXPECT_EQ(page.owner, nullptr);
    // on_btndiesize_clicked is connected by hand, and no slot, so that
    // connecting by name does not look for its button.
    EXPECT_EQ(OwnSlots(QCDetails::staticMetaObject),
              (std::vector<std::string>{"on_btn_Smart_clicked()", "on_btn_Identity_clicked()"}));
    EXPECT_EQ(page.size(), QSize(316, 237));
    EXPECT_EQ(page.identityButton, page.ui->btn_Identity);
    EXPECT_EQ(page.smartButton, page.ui->btn_Smart);
    ExpectRowButton(page.identityButton);
    ExpectRowButton(page.smartButton);
    ExpectRowTitleFont(page.ui->lidty);
    ExpectRowTitleFont(page.ui->lsmart);
    EXPECT_EQ(page.ui->label->text(), "Details  No Drive Selected");

    // An ASSERT, since the lines below dereference the pointer. The button is no widget of the
    // form, so the page's own pointer is the way to reach it.
    ASSERT_NE(page.dieSizeButton, nullptr);
    EXPECT_EQ(page.dieSizeButton->parentWidget(), &page);
    // Without an object name the button cannot be found when slots are connected by name, so no
    // automatic connection can join the one made by hand and run the slot twice for one click.
    EXPECT_TRUE(page.dieSizeButton->objectName().isEmpty());
    EXPECT_EQ(page.dieSizeButton->geometry(), QRect(5, 179, 34, 34));
    ExpectRowButton(page.dieSizeButton);
    EXPECT_EQ(page.dieSizeLabel->text(), "Die Size");
    EXPECT_EQ(page.dieSizeLabel->geometry(), QRect(50, 180, 100, 13));
    ExpectRowTitleFont(page.dieSizeLabel);
    EXPECT_EQ(page.dieSizeHintLabel->text(), "Display Flash Die Size");
    EXPECT_EQ(page.dieSizeHintLabel->geometry(), QRect(60, 200, 130, 13));
    EXPECT_EQ(page.dieSizeHintLabel->font().family(), "MS Shell Dlg2");
    EXPECT_EQ(page.dieSizeHintLabel->font().pointSize(), 8);
    EXPECT_EQ(page.dieSizeHintLabel->font().weight(), QFont::Normal);
    for (QWidget* w : std::initializer_list<QWidget*>{page.dieSizeButton, page.dieSizeLabel,
                                                      page.dieSizeHintLabel})
        EXPECT_TRUE(w->isHidden());
    // Its connection, made by hand, is shown by DieSizeSlotShowsTheTrimmedText.
}

// ---- In the main dialog ---------------------------------------------------

using ActionPagesTest = ActionTest;

TEST_F(ActionPagesTest, WithoutSelectionEveryButtonShowsTheNoDriveNotice) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // -1 is the selection's value for no drive. The pages are then refreshed by direct calls
    // instead of through the tab buttons, and each header must show the same text as on a page
    // built alone.
    ASSERT_EQ(dialog->GetSelectedDrive(), -1);
    dialog->HlpCreateToolsPage();
    dialog->HlpCreateSecurityPage();
    dialog->HlpCreateDetailsPage();
    EXPECT_EQ(Tools()->ui->label->text(), "Tools  No Drive Selected");
    EXPECT_FALSE(Tools()->ui->btnBIOS->isEnabled());
    EXPECT_EQ(Security()->ui->label->text(), "Security  No Drive Selected");
    EXPECT_EQ(Details()->ui->label->text(), "Details  No Drive Selected");

    // Has to exist before the first slot runs: its zero-interval timer fires inside the event loop
    // of a modal box and clicks Ok, the fallback answer. Otherwise the first box would wait for a
    // user and the calls after it would not be reached.
    ModalScript script;
    // The buttons' slots, as their clicks reach them (the pages are hidden
    // but their slots check the selection all the same).
    Tools()->on_btnUpdate_clicked();
    Tools()->on_btnBIOS_clicked();
    Tools()->on_btnFormat_clicked();
    Security()->on_btn_Security_clicked();
    Details()->on_btn_Smart_clicked();
    Details()->on_btn_Identity_clicked();
    Settle();
    // Six slot calls, one box each. ModalScript skips the window it answered last, but holds it in
    // a QPointer that turns null once the box is destroyed, so a following box counts as new even
    // at the same address.
    ASSERT_EQ(script.Seen().size(), 6u);
    for (const Modal& box : script.Seen()) {
        EXPECT_EQ(box.className, "QMessageBox");
        EXPECT_EQ(box.title, "KYT Technology Ruvadur");
        EXPECT_EQ(box.text, "No Drive Selected\r\nClick on Drive Tab and Select a Drive");
        EXPECT_EQ(box.icon, MB::Information);
        EXPECT_EQ(box.parent, dialog.get());
        EXPECT_EQ(box.buttons, MB::Ok);
    }
    EXPECT_FALSE(engine->busy) << "nothing was started";
}

TEST_F(ActionPagesTest, HeadersNameTheSelectedDriveAndTheFormatRowStaysHidden) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord bios = MakerDrive(3, "KYT VESTRALIN3", "HE2.10", "", PlatformHx);
    bios.hasBios = true;
    // Row 1 holds the record with number 3. The headers must therefore say Drive3: a page that
    // took the row for the drive's number would show Drive1.
    ListAndSelect({MakerDrive(0, "KYT SV120", "SV1.10", "1SV12A03", PlatformSorvik), bios}, 1);

    dialog->on_btn_Tools_clicked();
    EXPECT_EQ(Tools()->ui->label->text(), "Tools  Drive3");
    EXPECT_TRUE(Tools()->ui->btnBIOS->isEnabled());
    EXPECT_TRUE(Tools()->isVisible());
    // isVisible() works as the test here because the page itself is on screen, as checked just
    // above; a child that reports false was hidden on its own account.
    for (QWidget* w : std::initializer_list<QWidget*>{Tools()->ui->btnFormat, Tools()->ui->lfrmt,
                                                      Tools()->ui->lfrmtDesc})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(Tools()->ui->lBIOS->isVisible());

    dialog->on_btn_Security_clicked();
    EXPECT_EQ(Security()->ui->label->text(), "Security  Drive3");
    dialog->on_btn_Details_clicked();
    EXPECT_EQ(Details()->ui->label->text(), "Details  Drive3");
    EXPECT_FALSE(Details()->dieSizeButton->isVisible());
    EXPECT_FALSE(Details()->dieSizeLabel->isVisible());
    EXPECT_FALSE(Details()->dieSizeHintLabel->isVisible());

    // Drive0 has no BIOS: the button is disabled, its row stays.
    dialog->OnDriveSelected(0);
    dialog->on_btn_Tools_clicked();
    EXPECT_EQ(Tools()->ui->label->text(), "Tools  Drive0");
    EXPECT_FALSE(Tools()->ui->btnBIOS->isEnabled());
    EXPECT_TRUE(Tools()->ui->lBIOS->isVisible());
    EXPECT_TRUE(Tools()->ui->lBIOSDesc->isVisible());
    dialog->on_btn_Security_clicked();
    EXPECT_EQ(Security()->ui->label->text(), "Security  Drive0");
    dialog->on_btn_Details_clicked();
    EXPECT_EQ(Details()->ui->label->text(), "Details  Drive0");
}

TEST_F(ActionPagesTest, UpdateButtonOfAnUnknownControllerSaysSo) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT OTHER", "AB1.00", "1ABC", PlatformUnknown)});
    dialog->on_btn_Tools_clicked();
    ModalScript script;
    // A click on the button, unlike the direct slot calls of the no-drive test: it also proves
    // that the button is connected to its slot.
    QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    Settle();
    EXPECT_EQ(StatusText(), "Unknown drive controller");
    EXPECT_TRUE(script.Seen().empty()) << "no engine request (offline it would show a box)";
}

TEST_F(ActionPagesTest, ZentriaDriveOfTheSorvikPlatformTakesTheZentriaPath) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // Firmware "1363...": a Zentria-platform drive whatever its platform; an
    // empty config ID would stop the Sorvik path with its own status text.
    ListAndSelect({MakerDrive(0, "KYT SV120", "1363A0", "", PlatformSorvik)});
    dialog->on_btn_Tools_clicked();
    ModalScript script;
    QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    Settle();
    // Exactly one title: the request reached the engine, which reports the offline state, and no
    // data-loss question came first, as it does for a PELDON model.
    EXPECT_EQ(script.Titles(), std::vector<QString>{"Network Error"});
    EXPECT_NE(StatusText(), "ConfigID not available - Downloading Firmware Failed");
}

TEST_F(ActionPagesTest, SorvikDriveTakesTheConfigIdPath) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // Same model, platform and empty config ID as in the test before; only the firmware revision
    // differs. So the firmware text alone decides between the two paths.
    ListAndSelect({MakerDrive(0, "KYT SV120", "SV1.10", "", PlatformSorvik)});
    dialog->on_btn_Tools_clicked();
    ModalScript script;
    QTest::mouseClick(Tools()->ui->btnUpdate, Qt::LeftButton);
    Settle();
    EXPECT_EQ(StatusText(), "ConfigID not available - Downloading Firmware Failed");
    EXPECT_TRUE(script.Seen().empty());
}

TEST_F(ActionPagesTest, DieSizeSlotShowsTheTrimmedText) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    DriveRecord record = MakerDrive(0, "KYT SV120", "SV1.10", "1SV12A03", PlatformSorvik);
    // Two spaces on each side to be trimmed, single ones inside to be kept: the box must show 64Gb
    // x 8.
    std::strcpy(record.dieSizeText, "  64Gb x 8  ");
    ListAndSelect({record});
    dialog->on_btn_Details_clicked();
    ModalScript script;
    Details()->dieSizeButton->click(); // hidden, but its connection stands
    Settle();
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].title, "KYTToolbox");
    EXPECT_EQ(script.Seen()[0].text, "64Gb x 8");
    EXPECT_EQ(script.Seen()[0].icon, MB::Information);
    EXPECT_EQ(script.Seen()[0].parent, Details());
    EXPECT_EQ(script.Seen()[0].buttons, MB::Ok);
}

// The page's button and the main dialog's tab button share the object name btn_Security, and both
// owners have a slot on_btn_Security_clicked. A lookup by name from the dialog could pick up the
// page's button, and a click on it would then also act as a click on the tab.
TEST_F(ActionPagesTest, SecurityButtonReachesOnlyItsOwnPage) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListAndSelect({MakerDrive(0, "KYT SV120", "SV1.10", "1SV12A03", PlatformSorvik)});
    dialog->on_btn_Security_clicked();
    ModalScript script;
    // Cancel stops at the first question. With the fallback Ok alone the action would go on to the
    // data-loss question and Titles() would hold a second entry.
    script.Answers({MB::Cancel});
    QTest::mouseClick(Security()->ui->btn_Security, Qt::LeftButton);
    Settle();
    // The erase's first question, and no switch of tabs.
    EXPECT_EQ(script.Titles(), std::vector<QString>{"Secure Erase"});
    EXPECT_TRUE(Security()->isVisible());
}

} // namespace
