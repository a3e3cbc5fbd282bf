// The main window: its form, fixed size and flags, the start-up order, the
// tabs and their pictures, and the pages they place.
// The form headers are generated for this program from ui/forms.
#include "ui_QCToolboxDlg.h"

#include "UiHarness.h"

#include "platform/simulated/SimulatedBackend.h"
#include "ui/QCDetails.h"
#include "ui/QCDrives.h"
#include "ui/QCSecurity.h"
#include "ui/QCTools.h"

#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTranslator>

#include <mutex>
#include <vector>

using namespace uitest;

namespace {

using MainWindowTest = DialogTest;

// One row of the layout table: the object name to look up, the geometry relative to the main
// window, and the text expected if the widget is a label or a push button.
struct PlacedWidget {
    const char* name;
    QRect geometry;
    const char* text;
};

// Where the constructor leaves the form's widgets, with their texts.
const PlacedWidget kPlacedWidgets[] = {
    {"btn_Details", QRect(594, 75, 56, 68), ""},
    {"btn_Security", QRect(500, 75, 56, 68), ""},
    {"btn_Drive", QRect(320, 75, 56, 68), ""},
    {"btn_Tools", QRect(406, 75, 56, 68), ""},
    {"lkyt", QRect(456, 530, 281, 20), "KYT Technology Ruvadur 3.02.07"},
    {"ldrives", QRect(328, 156, 46, 16), "Drives"},
    {"ltools", QRect(418, 156, 46, 16), "Tools"},
    {"lsecurity", QRect(504, 156, 60, 16), "Security"},
    {"ldetails", QRect(600, 156, 50, 16), "Details"},
};

// Qt's messages, from any thread, while alive; each is handed on to the
// handler before.
class QtMessages {
public:
    // current_ is set before the handler is installed, because Handle uses it without a null check
    // and another thread may send a message at once.
    QtMessages() {
        current_ = this;
        previous_ = qInstallMessageHandler(&QtMessages::Handle);
    }
    // The reverse order of the constructor: the old handler comes back first, and only then is
    // current_ cleared.
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads
    // still add messages.
    std::vector<QString> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    // Static because Qt takes a plain function pointer; the object is reached through current_.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessages* self = current_;
        {
            // The lock covers only the push and ends with this block. The previous handler runs
            // unlocked, so a message sent from inside it cannot block on the same non-recursive
            // mutex.
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->seen_.push_back(text);
        }
        if (self->previous_)
            self->previous_(type, context, text);
    }

    // There is one slot for the whole program, so only one QtMessages may live at a time: a second
    // would replace the first here, and its end would leave null behind.
    static inline QtMessages* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<QString> seen_;
};

// Connecting the forms' slots by name finds a widget for every slot it
// looks at: the main window and its pages start without a warning of it.
// (The die-size button's connection is shown by DieSizeSlotShowsTheTrimmedText.)
TEST_F(MainWindowTest, ConnectingByNameFindsEverySlotsWidget) {
    // Must come before OpenDialog, since the slots are connected by name while the window and its
    // pages are built.
    QtMessages messages;
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // Qt puts the function's name into these warnings, so the search picks them out and other
    // messages do not fail the test.
    for (const QString& text : messages.Seen())
        EXPECT_FALSE(text.contains("connectSlotsByName")) << text.toStdString();
}

TEST_F(MainWindowTest, FormWidgetsSitWhereTheConstructorPutsThem) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->objectName(), "QCToolboxDlg");
    EXPECT_EQ(dialog->windowTitle(), "KYTToolboxMP");
    for (const PlacedWidget& expected : kPlacedWidgets) {
        SCOPED_TRACE(expected.name);
        QWidget* widget = Find(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), dialog.get());
        EXPECT_EQ(widget->geometry(), expected.geometry);
        // The cast gives null for another widget type, so each row's text is compared only through
        // the type that has it. The buttons expect an empty text: they show pictures.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), expected.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), expected.text);
        }
    }
    // Reached through the form's pointer rather than by name, because pages have a label called
    // "label" too.
    EXPECT_EQ(dialog->ui->label->geometry(), QRect(90, 523, 441, 31)) << "the status line";
}

TEST_F(MainWindowTest, LabelsTakeTheirFontsAndColours) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    const QFont version = dialog->ui->lkyt->font();
    EXPECT_EQ(version.family(), "Times New Roman");
    EXPECT_EQ(version.pointSize(), 13);
    EXPECT_TRUE(version.bold());
    const QColor white(255, 255, 255, 255);
    for (QLabel* label : {dialog->ui->lkyt, dialog->ui->ldrives, dialog->ui->ltools,
                          dialog->ui->lsecurity, dialog->ui->ldetails}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // A palette keeps a separate colour for each group; setting only one would let the text
        // change colour when the window loses focus or is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), white);
    }
    // The captions are bold in the dialog's own family and size, not the form's 7 points.
    for (QLabel* caption :
         {dialog->ui->ldrives, dialog->ui->ltools, dialog->ui->lsecurity, dialog->ui->ldetails}) {
        SCOPED_TRACE(caption->objectName().toStdString());
        EXPECT_TRUE(caption->font().bold());
        EXPECT_EQ(caption->font().pointSize(), dialog->font().pointSize());
        EXPECT_EQ(caption->font().family(), dialog->font().family());
    }
    EXPECT_NE(dialog->ui->label->palette().color(QPalette::WindowText), white)
        << "the status line keeps dark text";

    QLabel* test = dialog->testFirmwareLabel;
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->parentWidget(), dialog.get());
    // Without an object name the label cannot be found by name; tests go through the
    // testFirmwareLabel pointer.
    EXPECT_TRUE(test->objectName().isEmpty());
    EXPECT_EQ(test->text(), "Test Firmware");
    EXPECT_EQ(test->pos(), QPoint(30, 30));
    EXPECT_EQ(test->font().family(), "Times New Roman");
    EXPECT_EQ(test->font().pointSize(), 13);
    EXPECT_TRUE(test->font().bold());
    // The width must hold the whole text in the label's own bold font, or "Test Firmware" would be
    // clipped.
    EXPECT_GE(test->width(), QFontMetrics(test->font()).horizontalAdvance("Test Firmware"));
    // isHidden tells that the label itself is hidden, whatever the state of its parent.
    EXPECT_TRUE(test->isHidden());
}

TEST_F(MainWindowTest, WindowIsFixedWithoutMaximizeOrHelpButton) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->size(), QSize(800, 575));
    // Equal minimum and maximum sizes fix the window: the request for 1024 x 700 below is clamped
    // back to 800 x 575.
    EXPECT_EQ(dialog->minimumSize(), QSize(800, 575));
    EXPECT_EQ(dialog->maximumSize(), QSize(800, 575));
    dialog->resize(1024, 700);
    EXPECT_EQ(dialog->size(), QSize(800, 575)) << "the window cannot be resized";
    EXPECT_EQ(dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dialog->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(dialog->isWindow());
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheEventLoop) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // As in the program: the loop ends with the last window (the engine and
    // the pages are no windows of their own).
    QApplication::setQuitOnLastWindowClosed(true);
    // The close is queued so that it happens inside exec(); the loop must be running to be ended
    // by the last window closing.
    QTimer::singleShot(0, dialog.get(), [this] { dialog->close(); });
    // If closing does not end the loop, the guard does so with code 1, so the test fails on the
    // value of exec() instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(kGuardMs);
    EXPECT_EQ(QApplication::exec(), 0);
    // The setting belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MainWindowTest, StartUpScansThenReportsNoDriveWithTheDrivesPageShown) {
    OpenDialog(false);
    ASSERT_TRUE(WaitForStatusText("No KYT Technology drive found!"));
    // The whole history is compared, so an extra, missing or reordered status text fails, even one
    // that is replaced at once.
    const std::vector<QString> expected = {"", "Scanning for Drives", "",
                                           "No KYT Technology drive found!"};
    EXPECT_EQ(history->Texts(), expected);

    EXPECT_EQ(DriveList()->count(), 0);
    EXPECT_EQ(dialog->driveCount, 0);
    EXPECT_EQ(dialog->GetSelectedDrive(), -1);
    EXPECT_TRUE(DriveTabsDisabled());
    // The Drives tab stays usable without a selection, since clicking it starts a new scan.
    EXPECT_TRUE(dialog->ui->btn_Drive->isEnabled());

    auto* drives = dialog->findChild<QCDrives*>();
    auto* tools = dialog->findChild<QCTools*>();
    auto* security = dialog->findChild<QCSecurity*>();
    auto* details = dialog->findChild<QCDetails*>();
    ASSERT_TRUE(drives && tools && security && details) << "all four pages are children";
    EXPECT_TRUE(drives->isVisible());
    EXPECT_FALSE(tools->isVisible());
    EXPECT_FALSE(security->isVisible());
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(drives->pos(), QPoint(235, 245));
    // A QDialog is a window by default even with a parent, so a page must have its window flag
    // taken away to sit inside the main window.
    EXPECT_FALSE(drives->isWindow()) << "a page is a panel of the main window";
    EXPECT_EQ(drives->owner, dialog.get());
}

TEST_F(MainWindowTest, SelectingARowEnablesTheDriveTabs) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // Drive numbers 0 and 3 sit in rows 0 and 1, so row and drive number differ: clicking the
    // second row must give selection 1 but the name "Drive3".
    ListDrives({MakeDrive(0, "KYT S100", "S1000100"), MakeDrive(3, "KYT S200", "S2000100")});
    ASSERT_EQ(DriveList()->count(), 2);
    EXPECT_TRUE(DriveTabsDisabled()) << "a refresh selects nothing";

    QListWidget* list = DriveList();
    // Item views take mouse events on their viewport, and visualItemRect answers in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog->GetSelectedDrive(), 1);
    EXPECT_EQ(dialog->GetSelectedDriveName(), "Drive3");
    EXPECT_TRUE(DriveTabsEnabled());
}

TEST_F(MainWindowTest, DrivesTabClearsTheSelectionDisablesTheTabsAndRescans) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    ASSERT_TRUE(DriveTabsEnabled());
    // A text that is surely not empty, so that the empty status line after the click proves it was
    // cleared.
    dialog->SetStatusText("before");

    QTest::mouseClick(dialog->ui->btn_Drive, Qt::LeftButton);
    EXPECT_EQ(dialog->GetSelectedDrive(), -1);
    EXPECT_TRUE(DriveTabsDisabled());
    EXPECT_EQ(StatusText(), "") << "placing the page clears the status line";
    EXPECT_EQ(DriveList()->count(), 1) << "the old rows stay until the scan completes";

    // The rescan runs on the worker; its table is empty (no drive behind the
    // empty back end), so the list empties when it completes.
    ASSERT_TRUE(WaitForStatusText("No KYT Technology drive found!"));
    const std::vector<QString> texts = history->Texts();
    // The history also holds earlier texts, so the rescan's are counted from the end. The size is
    // asserted first because it is unsigned: with two texts, size() - 3 would wrap round to a huge
    // index.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "Scanning for Drives");
    EXPECT_EQ(texts[texts.size() - 2], "");
    EXPECT_EQ(DriveList()->count(), 0);
}

TEST_F(MainWindowTest, TabsShowTheirPagesWithTheClickedTabOrange) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);

    struct TabCase {
        QPushButton* button;
        QDialog* page;
        QPoint position;
    };
    auto* drives = dialog->findChild<QCDrives*>();
    auto* tools = dialog->findChild<QCTools*>();
    auto* security = dialog->findChild<QCSecurity*>();
    auto* details = dialog->findChild<QCDetails*>();
    // The Drives tab is left out because clicking it clears the selection and disables the other
    // three.
    const TabCase cases[] = {
        {dialog->ui->btn_Tools, tools, QPoint(230, 220)},
        {dialog->ui->btn_Security, security, QPoint(230, 220)},
        {dialog->ui->btn_Details, details, QPoint(230, 220)},
    };
    // tabs and names run in parallel: index i picks a button here and its picture name below, so
    // both must keep the same order.
    QPushButton* tabs[] = {dialog->ui->btn_Drive, dialog->ui->btn_Tools, dialog->ui->btn_Security,
                           dialog->ui->btn_Details};
    const char* names[] = {"drives", "tools", "security", "details"};
    // Builds the resource path, for example ":/images/orange_tools.bmp". Both sides of the
    // comparison are converted to RGB32, since images of different formats may not compare equal.
    auto picture = [](const char* colour, const char* name) {
        return QImage(QString(":/images/%1_%2.bmp").arg(colour, name))
            .convertToFormat(QImage::Format_RGB32);
    };

    for (const TabCase& tab : cases) {
        SCOPED_TRACE(tab.button->objectName().toStdString());
        QTest::mouseClick(tab.button, Qt::LeftButton);
        EXPECT_TRUE(tab.page->isVisible());
        EXPECT_EQ(tab.page->pos(), tab.position);
        for (QDialog* other : std::initializer_list<QDialog*>{drives, tools, security, details})
            if (other != tab.page) {
                EXPECT_FALSE(other->isVisible());
            }
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(tabs[i]->iconSize(), QSize(56, 68));
            // QIcon scales a picture down to the size asked for but not up. Asking for more than
            // the 56 x 68 icon size avoids comparing a shrunken copy with the resource.
            const QImage shown = tabs[i]
                                     ->icon()
                                     .pixmap(QSize(77, 94))
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            // All four tabs are checked after each click, so the tab clicked before must also have
            // gone back to white.
            const char* colour = tabs[i] == tab.button ? "orange" : "white";
            EXPECT_EQ(shown, picture(colour, names[i]));
        }
    }
    EXPECT_EQ(details->geometry(), QRect(230, 220, 316, 237));
    EXPECT_EQ(dialog->GetSelectedDrive(), 0) << "only the Drives tab clears the selection";
}

TEST_F(MainWindowTest, ToolsTabWarnsOnTheStatusLineWhenOffline) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "WARNING: Internet connection is not available!");
    EXPECT_FALSE(engine->internetAvailable);
}

TEST_F(MainWindowTest, ToolsTabLeavesTheStatusLineEmptyWhenOnline) {
    simulated::SimulatedBackend online;
    online.setInternetConnected(true);
    // Installed before OpenDialog, so the engine runs against the connected back end from its
    // start.
    platform::installBackend(&online);
    // The engine stops and the empty back end returns however the test ends.
    struct Restore {
        // Runs its action when the scope ends, also when an ASSERT leaves the test early. It is
        // declared after the back end and so destroyed before it, which means the object is still
        // alive during the undo.
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[this] {
        // The dialog is closed first, so the engine has stopped before its back end is taken away.
        CloseDialog();
        platform::installBackend(nullptr);
    }};
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    dialog->SetStatusText("before");
    QTest::mouseClick(dialog->ui->btn_Tools, Qt::LeftButton);
    EXPECT_EQ(StatusText(), "");
    EXPECT_TRUE(engine->internetAvailable);
}

TEST_F(MainWindowTest, EscapeLeavesTheWindowAndItsPageOpen) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    auto* drives = dialog->findChild<QCDrives*>();

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // The result alone would not show a rejection, because QDialog::Rejected is 0 as well; the
    // visibility above is the check that tells.
    EXPECT_EQ(dialog->result(), 0);

    // From the drive list the key travels through the page to the window.
    QTest::keyClick(DriveList(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(drives->isVisible()) << "the page is not rejected either";
}

TEST_F(MainWindowTest, EachSecurityButtonReachesOnlyItsOwnDialogsSlot) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    ListDrives({MakeDrive(0, "KYT S100", "S1000100")});
    dialog->OnDriveSelected(0);
    auto* security = dialog->findChild<QCSecurity*>();
    // The main window and the page each have a button named btn_Security. Searching from the page
    // finds its own one, and the assertions below make sure that the two are different objects.
    auto* pageButton = security->findChild<QPushButton*>("btn_Security");
    QPushButton* tabButton = dialog->ui->btn_Security;
    ASSERT_NE(pageButton, nullptr);
    ASSERT_NE(pageButton, tabButton);

    QTest::mouseClick(tabButton, Qt::LeftButton);
    ASSERT_TRUE(security->isVisible());
    // Set after the tab click, which places the page; if the page's button placed it again, the
    // marker would be lost.
    dialog->SetStatusText("marker");
    {
        // The page's button starts the erase, whose first question is declined.
        BoxAnswerer answerer(QMessageBox::Cancel);
        QTest::mouseClick(pageButton, Qt::LeftButton);
        // Exactly one box: declining the first question must end the erase without a second.
        EXPECT_EQ(answerer.Boxes().size(), 1u);
    }
    EXPECT_EQ(StatusText(), "marker") << "the page's button must not place the page again";

    // The connections themselves (disconnect answers whether one existed).
    auto disconnected = [](QObject* sender, QObject* receiver) {
        // A clicked signal can be connected with or without its bool argument, and disconnect
        // matches only the signature given. Both are tried into separate variables, so that ||
        // cannot skip the second.
        const bool withoutArgument = QObject::disconnect(sender, SIGNAL(clicked()), receiver,
                                                         SLOT(on_btn_Security_clicked()));
        const bool withArgument = QObject::disconnect(sender, SIGNAL(clicked(bool)), receiver,
                                                      SLOT(on_btn_Security_clicked()));
        return withoutArgument || withArgument;
    };
    // The probe removes each connection it finds, so it comes last in the test and asks about each
    // pair only once; a second call for the same pair would answer false.
    EXPECT_FALSE(disconnected(pageButton, dialog.get()));
    EXPECT_FALSE(disconnected(tabButton, security));
    EXPECT_TRUE(disconnected(tabButton, dialog.get()));
    EXPECT_TRUE(disconnected(pageButton, security));
}

// Records the context of every text the forms translate.
class ContextTranslator : public QTranslator {
public:
    // Puts the context in front of the source text, so "Drives" in QCToolboxDlg becomes
    // "[QCToolboxDlg]Drives". A text that bypasses translation is known by its missing prefix.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        (void)disambiguation;
        (void)n;
        return QString("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(sourceText));
    }
    // A QTranslator with no file loaded counts as empty; this one makes its texts in code and has
    // to say that it has some.
    bool isEmpty() const override { return false; }
};

TEST_F(MainWindowTest, FormTextsPassThroughTranslationWithTheClassAsContext) {
    ContextTranslator translator;
    // Installed before the window is built, because the forms set their texts then. It is removed
    // before the assertion, which may leave the test early.
    QCoreApplication::installTranslator(&translator);
    OpenDialog();
    QCoreApplication::removeTranslator(&translator);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->windowTitle(), "[QCToolboxDlg]KYTToolboxMP");
    EXPECT_EQ(dialog->ui->ldrives->text(), "[QCToolboxDlg]Drives");
    EXPECT_EQ(dialog->ui->ldetails->text(), "[QCToolboxDlg]Details");
    auto* drives = dialog->findChild<QCDrives*>();
    // A page's texts carry the page's own class as context, not the main window's.
    EXPECT_EQ(drives->findChild<QLabel*>("lmodel")->text(), "[QCDrives]Model Number:");
    // Texts set by code are plain.
    EXPECT_EQ(dialog->ui->lkyt->text(), "KYT Technology Ruvadur 3.02.07");
    EXPECT_EQ(StatusText(), "No KYT Technology drive found!");
}

} // namespace
