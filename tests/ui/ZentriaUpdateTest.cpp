// The Zentria-platform firmware update's questions: which boxes in which
// order, and a declined question that ends the update with no request.
// Offline, an accepted request shows the engine's "Network Error" box, so
// that box is the sign that the engine was asked.
#include "ActionHarness.h"

#include "ui/ToolboxBoxes.h"
#include "ui/ZentriaUpdateQuestions.h"

using namespace uitest;
using MB = QMessageBox;

namespace {

// The data-loss question has the same title, so a title alone does not tell the two boxes apart;
// the tests also look at icon, text or parent. The notice's body is toolboxboxes::kReleaseNotice,
// a different constant.
const char kReleaseNotice[] = "Firmware Update";
const char kNetworkError[] = "Network Error";

// The two flags are independent: dataLoss follows the model, while releaseNotice can come from
// either the model or the config id.
struct QuestionCase {
    const char* model;
    const char* configId;
    bool dataLoss;
    bool releaseNotice;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuestionCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.model << " / " << c.configId;
}

class ZentriaQuestionsTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ZentriaQuestionsTest, FlagsFollowModelAndConfigId) {
    const QuestionCase& c = GetParam();
    const zentriaquestions::Questions q =
        zentriaquestions::For(QString::fromLatin1(c.model), QString::fromLatin1(c.configId));
    EXPECT_EQ(q.dataLoss, c.dataLoss);
    EXPECT_EQ(q.releaseNotice, c.releaseNotice);
}

// Matching ignores case and accepts the id anywhere in the string, as "XE1684" shows, but "Tormel
// 4" with a blank is no match for TORMEL4. The rows with "TORMEL4" or "PELDON" as config id, and
// E1642 as model, check that neither field is searched for the other's words.
INSTANTIATE_TEST_SUITE_P(Families, ZentriaQuestionsTest,
                         ::testing::Values(QuestionCase{"KYT TORMEL4 240GB", "", false, true},
                                           QuestionCase{"kyt tormel4 240gb", "", false, true},
                                           QuestionCase{"KYT Tormel 4", "", false, false},
                                           QuestionCase{"KYT VESTRA", "E1642A00", false, true},
                                           QuestionCase{"KYT VESTRA", "e1682", false, true},
                                           QuestionCase{"KYT VESTRA", "XE1684", false, true},
                                           QuestionCase{"KYT VESTRA", "E1688", false, true},
                                           QuestionCase{"KYT VESTRA", "E1643", false, false},
                                           QuestionCase{"KYT VESTRA", "TORMEL4", false, false},
                                           QuestionCase{"KYT PELDON 120", "", true, false},
                                           QuestionCase{"kyt grisen", "", true, false},
                                           QuestionCase{"KYT PELDON 120", "E1642", true, true},
                                           QuestionCase{"KYT E1642", "PELDON", false, false}));

class ZentriaUpdateTest : public ActionTest {
protected:
    void SelectZentria(const char* model, const char* configId) {
        ListAndSelect({MakerDrive(0, QString::fromLatin1(model), "HE2.10", configId, PlatformHx)});
        ASSERT_TRUE(dialog->IsZentriaDrive());
    }
    // Calls the slot directly. The boxes are modal, so a ModalScript has to be alive before this
    // runs. The "before" text shows whether the update touched the status line.
    void Update() {
        dialog->SetStatusText("before");
        dialog->OnUpdateZentriaFirmware(0);
        Settle();
    }
};

// PELDON in the model raises the data-loss question and E1642 in the config id raises the release
// notice, so this one drive goes through the longest sequence: question, notice, important note,
// then the engine's refusal.
TEST_F(ZentriaUpdateTest, PeldonWithE1642IsAskedBothQuestionsInOrder) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    SelectZentria("KYT PELDON 240", "E1642A01");
    // Yes is the answer to every box, yet the release notice offers only Ok. The sequence still
    // goes on to the important note, so the notice informs and decides nothing.
    ModalScript script(MB::Yes);
    Update();

    const std::vector<Modal>& seen = script.Seen();
    // Has to stop the test on a mismatch, since the checks below index up to seen[3].
    ASSERT_EQ(seen.size(), 4u);
    // The data-loss question: a warning without parent.
    EXPECT_EQ(seen[0].title, "Firmware Update");
    EXPECT_EQ(seen[0].text, "All data will be lost!\n Do you want to continue?");
    EXPECT_EQ(seen[0].icon, MB::Warning);
    EXPECT_EQ(seen[0].parent, nullptr);
    EXPECT_EQ(seen[0].buttons, MB::Yes | MB::No);
    // Closing the box therefore means No, which EscapeAtTheQuestionCountsAsNo relies on.
    EXPECT_EQ(seen[0].escapeButton, MB::No);
    // The release notice through OnShowInfoMsg: information over the dialog.
    EXPECT_EQ(seen[1].title, kReleaseNotice);
    EXPECT_EQ(seen[1].text, toolboxboxes::kReleaseNotice);
    EXPECT_TRUE(seen[1].text.startsWith("The 1.4RC is a release candidate firmware for all "
                                        "Tormel 4 2.5 inch SSDs."));
    EXPECT_EQ(seen[1].icon, MB::Information);
    EXPECT_EQ(seen[1].parent, dialog.get());
    EXPECT_EQ(seen[1].buttons, MB::Ok);
    // The important note: a warning without parent; two blanks after the first sentence.
    EXPECT_EQ(seen[2].title, "Important Note");
    EXPECT_TRUE(seen[2].text.startsWith("This firmware update will result in loss of all data "
                                        "that is currently on the drive.  We recommend"));
    EXPECT_TRUE(seen[2].text.endsWith("Do you wish to proceed?"));
    EXPECT_EQ(seen[2].icon, MB::Warning);
    EXPECT_EQ(seen[2].parent, nullptr);
    EXPECT_EQ(seen[2].buttons, MB::Yes | MB::No);
    // Then the engine was asked (and refused: offline).
    EXPECT_EQ(seen[3].title, kNetworkError);
    EXPECT_EQ(StatusText(), "before") << "a refused request sets no status text here";
}

// declinedAt is the zero-based position of the box answered No, and nothing may open after it, so
// boxes is declinedAt + 1: 0 gives 1, 2 gives 3. Position 1 is the release notice, which has no No
// button.
struct DeclineCase {
    int declinedAt; // 0 the data-loss question, 2 the important note
    size_t boxes;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ZentriaDeclineTest : public ZentriaUpdateTest,
                           public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(ZentriaDeclineTest, NoAtEitherQuestionEndsTheUpdate) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    SelectZentria("KYT PELDON 240", "E1642A01");
    ModalScript script(MB::Yes);
    // Answers are given in the order the boxes open, so the second list has to pass the question
    // and the notice before it declines the note.
    if (GetParam().declinedAt == 0)
        script.Answers({MB::No});
    else
        script.Answers({MB::Yes, MB::Ok, MB::No});
    Update();
    ASSERT_EQ(script.Seen().size(), GetParam().boxes);
    EXPECT_NE(script.Seen().back().title, kNetworkError) << "no request";
    EXPECT_EQ(StatusText(), "before");
    // The engine was not left with an operation queued or running.
    EXPECT_FALSE(engine->busy);
}

INSTANTIATE_TEST_SUITE_P(Questions, ZentriaDeclineTest,
                         ::testing::Values(DeclineCase{0, 1u}, DeclineCase{2, 3u}));

TEST_F(ZentriaUpdateTest, EscapeAtTheQuestionCountsAsNo) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // GRISEN with an empty config id sets only the data-loss flag, so the single "Firmware Update"
    // box expected below is the question and not the notice.
    SelectZentria("KYT GRISEN 480", "");
    ModalScript script(MB::NoButton); // no such button: the box is rejected
    Update();
    ASSERT_EQ(script.Titles(), std::vector<QString>{"Firmware Update"});
    EXPECT_EQ(StatusText(), "before");
}

// Takes the case-insensitive match through the dialog itself. The important note follows the
// notice here although the model raises no data-loss question.
TEST_F(ZentriaUpdateTest, LowerCaseTormel4GetsTheReleaseNotice) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    SelectZentria("kyt tormel4 120", "");
    ModalScript script(MB::Yes);
    Update();
    EXPECT_EQ(script.Titles(),
              (std::vector<QString>{kReleaseNotice, "Important Note", kNetworkError}));
    ASSERT_FALSE(script.Seen().empty());
    // Information marks the release notice; the data-loss question has the same title but is a
    // warning.
    EXPECT_EQ(script.Seen()[0].icon, MB::Information);
}

// Neither flag is set for this model and empty config id, so the engine's refusal is the first and
// only box.
TEST_F(ZentriaUpdateTest, AnotherFamilyGoesStraightToTheEngine) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    SelectZentria("KYT VESTRALIN3 480GB", "");
    ModalScript script(MB::Yes);
    Update();
    EXPECT_EQ(script.Titles(), std::vector<QString>{kNetworkError});
}

TEST_F(ZentriaUpdateTest, BusyEngineEndsTheUpdateSilently) {
    OpenDialog();
    ASSERT_FALSE(HasFatalFailure());
    // The same drive that otherwise leads to four boxes, so an empty list shows that the busy
    // state is checked before the first question.
    SelectZentria("KYT PELDON 240", "E1642A01");
    ModalScript script(MB::Yes);
    engine->busy = true; // an operation queued or running
    Update();
    // Set by hand with no operation behind it, so nothing else would clear the flag before the
    // fixture shuts the engine down.
    engine->busy = false;
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_EQ(StatusText(), "before");
}

} // namespace
