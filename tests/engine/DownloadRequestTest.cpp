// The download requests: their checks in order, the revision gates, the URL
// layout as the server receives it, and test mode's folder choice with the
// folder dialogs and the package file question.
#include "DownloadHarness.h"

using namespace downloadtest;
using namespace enginetest;

namespace {

// Starts with "KYT" and has none of the words the Zentria or BIOS name rules look for in the
// tables below, so the config ID, revision and OUI decide these cases.
constexpr char kSorvikModel[] = "KYT SV240 SSD";

class DownloadRequestTest : public DownloadTest {
protected:
    // Runs a request that is expected to download: the server's two GETs
    // arrive, the 404 answer gives the download up and the engine is idle.
    void ExpectDownloadOf(const QString& path) {
        // Both waits are fatal assertions, which leave this helper and not the calling test. The
        // list comparison covers the whole request history, so the helper suits a test that has
        // made no earlier request.
        ASSERT_TRUE(SpinUntilRequests(2));
        ASSERT_TRUE(SpinUntilIdle());
        EXPECT_EQ(server.Requests(), QStringList({path, path}));
    }
};

// A busy engine answers -1 before anything else: no box, no status, and the flag another operation
// set stays set. UpdateBios must not mark a BIOS download as pending either, because that flag
// decides which step receives the download already running.
TEST_F(DownloadRequestTest, BusyOrNotStartedRefusesEveryRequestWithoutABox) {
    Publish({KytDrive(1, kSorvikModel, "SV1.10", "2SV24A01", "1.0.3.1021")});
    engine->busy = true;
    EXPECT_EQ(engine->DownloadFirmware("2SV24A01", 0), -1);
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), -1);
    EXPECT_EQ(engine->UpdateBios(0), -1);
    EXPECT_TRUE(engine->busy);
    EXPECT_FALSE(engine->biosDownloadPending);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(recorder.Statuses().empty());
    // The predicate never comes true, so the whole wait is used up. A GET started by mistake would
    // have time to reach the server before the list is checked.
    SpinUntil([] { return false; }, 50);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(DownloadRequestTest, OfflineShowsTheNetworkBoxBeforeAnyDriveCheck) {
    DriveRecord foreign = KytDrive(1, "Orrin SSD", "SV1.10", "2SV24A01");
    // The drive would also fail the OUI check. Getting the network box three times, and no OUI
    // box, shows that the connection is tested first.
    foreign.oui = "3b4c5d";
    Publish({foreign});
    engine->internetAvailable = false;
    EXPECT_EQ(engine->DownloadFirmware("2SV24A01", 0), -1);
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), -1);
    EXPECT_EQ(engine->UpdateBios(0), -1);
    EXPECT_EQ(messages, std::vector<Message>(3, kNetworkError));
    EXPECT_TRUE(recorder.Statuses().empty());
    EXPECT_FALSE(engine->busy);
    EXPECT_FALSE(engine->biosDownloadPending);
}

// A refusal on account of the drive returns 1 and reports a failure status, unlike the busy and
// offline refusals, which return -1 and report none.
TEST_F(DownloadRequestTest, AForeignDriveIsRefusedWithTheOuidBox) {
    DriveRecord foreign = KytDrive(1, kSorvikModel, "SV2.10", "1SV12A03");
    foreign.oui = QString(settings::kMakerOui).toUpper(); // letter case counts
    Publish({foreign});
    EXPECT_EQ(engine->DownloadFirmware("1SV12A03", 0), 1);
    EXPECT_EQ(messages, std::vector<Message>{kOuidError});
    EXPECT_EQ(recorder.Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_FALSE(engine->busy);
    // The requested name is stored before the OUI check, so it remains set after the refusal.
    EXPECT_EQ(engine->requestedFirmwareName, "1SV12A03");
}

// The config ID's generation and the firmware revision decide between a
// refusal, the 2.06 folder and the release folder.
TEST_F(DownloadRequestTest, RevisionGatesOfConfigIdFirmware) {
    struct Case {
        const char* configId;
        const char* firmware;
        int result;
        std::vector<Message> messages;
        const char* folder; // null: no download
    };
    // With a config ID starting with '2', a revision before "2.02" is refused, 2.02 and 2.03 are
    // sent to the 2.06 folder with a notice, and 2.06 and 2.10 use the release folder. The same
    // 2.01 that is refused for "2SV24A01" downloads from release/ for "1SV12A03" and for an empty
    // ID, so those two skip the gate.
    const Case cases[] = {
        {"2SV24A01", "2.01    ", 1, {kFirmwareError}, nullptr},
        {"2SV24A01", "2.02    ", 0, {kNotice206}, "FW_2_06/"},
        {"2SV24A01", "2.03    ", 0, {kNotice206}, "FW_2_06/"},
        {"2SV24A01", "2.06    ", 0, {}, "release/"},
        {"2SV24A01", "2.10    ", 0, {}, "release/"},
        // Byte order, not numbers: '1' orders before '2'.
        {"2SV24A01", "10.0    ", 1, {kFirmwareError}, nullptr},
        {"1SV12A03", "2.01    ", 0, {}, "release/"},
        {"", "2.01    ", 0, {}, "release/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.configId, c.firmware).toStdString());
        messages.clear();
        // The server keeps its request list across the cases, so each case looks only at what was
        // added after this count.
        const int requestsBefore = server.Requests().size();
        Publish({KytDrive(1, kSorvikModel, c.firmware, c.configId)});
        const QString text = QString::fromLatin1(c.configId);
        EXPECT_EQ(engine->DownloadFirmware(text, 0), c.result);
        EXPECT_EQ(messages, c.messages);
        if (!c.folder) {
            EXPECT_FALSE(engine->busy);
            SpinUntil([] { return false; }, 20);
            EXPECT_EQ(server.Requests().size(), requestsBefore);
            continue;
        }
        EXPECT_TRUE(engine->busy) << "the download holds the engine busy";
        // The image is fetched by two GETs, hence two new requests. Waiting for idle afterwards
        // matters for the next case, since a busy engine would answer it with -1.
        ASSERT_TRUE(SpinUntilRequests(requestsBefore + 2));
        ASSERT_TRUE(SpinUntilIdle());
        const QString path = ImagePath(c.folder, text);
        EXPECT_EQ(server.Requests().mid(requestsBefore), QStringList({path, path}));
    }
    const QString log = LogText();
    // Two cases take the 2.06 folder, those with revisions 2.02 and 2.03, and each writes the line
    // once.
    EXPECT_EQ(log.count(kNotice206Line), 2);
}

TEST_F(DownloadRequestTest, RevisionOrderingComparesLatin1BytesAsUnsignedValues) {
    struct Case {
        QString revision;
        bool before;
    };
    // The comparison stops at the first differing byte: "2.10" against "2.02" is settled by '1'
    // after '0', and "10.0" by '1' before '2'. A text that is a prefix of the other orders first,
    // so "2.0", "2" and "" come before "2.02". Equal text does not, and neither does "2.02" with
    // trailing spaces. 0xE9 is 233 unsigned but would be -23 as a signed char, which would wrongly
    // put it before '2'.
    const Case cases[] = {
        {"2.01    ", true},
        {"2.02    ", false},
        {"2.10    ", false},
        {"10.0    ", true},
        {"2.0", true},
        {"2.02", false},
        {"", true},
        {"2", true},
        {QString(QChar(0xE9)) + "1", false}, // above every ASCII byte, not below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision.toStdString());
        EXPECT_EQ(imagenames::RevisionOrdersBefore(c.revision, "2.02"), c.before);
    }
}

// No drives are published here and index 3 is asked for. Each request returns 1 with a status: the
// Zentria request shares the firmware failure status, while BIOS has its own.
TEST_F(DownloadRequestTest, AnUnlistedDriveGivesEveryRequestUp) {
    EXPECT_EQ(engine->UpdateZentriaFirmware(3), 1);
    EXPECT_EQ(engine->UpdateBios(3), 1);
    EXPECT_EQ(engine->DownloadFirmware("1SV12A03", 3), 1);
    EXPECT_EQ(recorder.Codes(),
              (std::vector<int>{StatusFirmwareFailed, StatusBiosFailed, StatusFirmwareFailed}));
    EXPECT_FALSE(engine->busy);
    EXPECT_FALSE(engine->biosDownloadPending);
}

// ---- Zentria-platform image names and folders ------------------------------

TEST_F(DownloadRequestTest, ZentriaNamesFoldersAndSpecialDrives) {
    struct Case {
        const char* model;
        const char* firmware;
        const char* configId;
        const char* name;
        const char* folder;
        bool special;
    };
    // Name, folder and special flag are decided separately. "xe1688" does not start with 'E', so
    // the name comes from the revision, yet the ID still makes the drive special. A model with
    // "s2" gets a '2' after the five characters: "SE1.03" becomes "SE1.0", then "SE1.02". A
    // special drive whose revision starts with 'E' still goes to peldon113/, so the folder alone
    // does not tell whether a drive is special.
    const Case cases[] = {
        // A config ID starting with 'E' names the image after its first five.
        {"KYT HX960 SSD", "HE2.10", "E1234XYZ", "E1234", "release/", false},
        {"KYT HX960 SSD", "HE2.10", "E16", "E16", "release/", false},
        // Special config IDs, anywhere in the text, any letter case.
        {"KYT HX960 SSD", "HE2.10", "E1682ABC", "E1682", "tormel4_1_4/", true},
        {"KYT HX960 SSD", "HE2.10", "xe1688", "HE2.1", "tormel4_1_4/", true},
        {"KYT tormel4 SSD", "HE2.10", "", "HE2.1", "tormel4_1_4/", true},
        // Otherwise the first five characters of the revision.
        {"KYT HX960 SSD", "SE1.03", "", "SE1.0", "release/", false},
        {"KYT HX960 s2", "SE1.03", "", "SE1.02", "release/", false},
        // 1363 takes the one shared image, "S2" or not.
        {"KYT HX960 S2", "1363ABCD", "", "E0688", "release/", false},
        // A revision starting with 'E' goes to the PELDON folder, first of all.
        {"KYT PELDON 1TB", "E2.00", "", "E2.00", "peldon113/", false},
        {"KYT TORMEL4 1TB", "E2.00", "E1642", "E1642", "peldon113/", true},
        {"KYT PELDON 1TB", "F1.13X", "", "F1.13", "peldon113/", false},
        {"KYT PELDON 1TB", "F1.14X", "", "F1.14", "release/", false},
        {"KYT GRISEN 2TB", "F3.12", "", "F3.12", "peldon113/", false},
        {"KYT GRISEN 2TB", "F1.13", "", "F1.13", "release/", false},
        {"KYT PELDON 1TB", "F3.12", "E1684", "E1684", "tormel4_1_4/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 / %2 / %3").arg(c.model, c.firmware, c.configId).toStdString());
        const DriveRecord record = KytDrive(1, c.model, c.firmware, c.configId);
        EXPECT_EQ(imagenames::ZentriaImageName(record), QString(c.name));
        EXPECT_EQ(imagenames::ZentriaFolder(record), QString(c.folder));
        EXPECT_EQ(imagenames::IsSpecialZentriaDrive(record), c.special);
    }
}

// The ID "E1688X" is cut to "E1688" for the name and also selects the special folder. The pending
// BIOS flag must stay clear, or the finished image would be routed to the BIOS step.
TEST_F(DownloadRequestTest, ZentriaRequestDownloadsFromItsFolder) {
    Publish({KytDrive(1, "KYT TORMEL4 512", "HE2.10", "E1688X")});
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), 0);
    EXPECT_TRUE(engine->busy);
    EXPECT_FALSE(engine->biosDownloadPending);
    ExpectDownloadOf(ImagePath("tormel4_1_4/", "E1688"));
    EXPECT_EQ(engine->currentDrive, 0);
}

// ---- BIOS image names -------------------------------------------------------

TEST_F(DownloadRequestTest, BiosNamesWithLaterRulesReplacingEarlierOnes) {
    struct Case {
        const char* model;
        const char* biosVersion;
        const char* name;
    };
    // A merin or duvek3 model settles the name even when the version holds a known ID, as the
    // first case shows, and merin wins if both words appear. Among version IDs, the order of the
    // rule list counts and not the position in the text: "1.2.3.1184 1021" gives 1184 although
    // 1021 stands last. A version without a listed ID, such as "1.0.5", leaves the name empty.
    const Case cases[] = {
        {"KYT merin 256", "1.0.3.1021", "merin_bios.bin"},
        {"KYT DUVEK3 512", "", "duvek3_bios.bin"},
        {"KYT MERIN DUVEK3", "", "merin_bios.bin"},
        {"KYT VESTRALIN3 480GB", "1.0.3.1021", "KYT1021.bin"},
        // Two IDs in the version: the later one in the list wins.
        {"KYT Q-FRAME R4", "1.2.3.1184 1021", "KYT1184.bin"},
        {"KYT VESTRALIN3", "1.0.1.1221-1121", "KYT1121.bin"},
        {"KYT VESTRALIN3", "1.0.5", ""},
        // No version: the model decides, each match replacing the last.
        {"KYT VESTRALIN3 480GB", "", "KYT1021.bin"},
        {"KYT vestralin3 x2 960", "", "KYT1041.bin"},
        {"KYT Q-FRAME R4 84", "", "KYT1044.bin"},
        {"KYT Q-FRAME R4 8488", "", "KYT1084.bin"},
        {"KYT Q-FRAME R4", "", ""},
        {"KYT VESTRALIN3 CACHE-KQMX", "", "KYT1221.bin"},
        {"KYT OTHER", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 / %2").arg(c.model, c.biosVersion).toStdString());
        const DriveRecord record = KytDrive(1, c.model, "HE2.10", "", c.biosVersion);
        EXPECT_EQ(imagenames::BiosImageName(record), QString(c.name));
    }
}

// An empty image name does not stop the request. It returns 0 and both GETs go out for the folder
// path, and the failure shows only when the server's 404 arrives.
TEST_F(DownloadRequestTest, ABiosNameThatMatchesNothingAsksForTheFolderItself) {
    Publish({KytDrive(1, "KYT OTHER", "HE2.10", "", "")});
    EXPECT_EQ(engine->UpdateBios(0), 0);
    EXPECT_TRUE(engine->busy);
    EXPECT_TRUE(engine->biosDownloadPending);
    ExpectDownloadOf(ImagePath("release/", ""));
    EXPECT_EQ(messages, std::vector<Message>{kDoesNotExist});
    // Giving up must clear the pending flag as well as busy, since a leftover flag would send the
    // next finished download to the BIOS step.
    EXPECT_FALSE(engine->biosDownloadPending);
}

// ---- Test mode ---------------------------------------------------------------

class TestModeFolderTest : public DownloadRequestTest {
protected:
    // GoogleTest calls only the most derived SetUp, so the base version has to be called by hand,
    // and first, before the engine is touched.
    void SetUp() override {
        DownloadRequestTest::SetUp();
        engine->testMode = true;
    }
};

TEST_F(TestModeFolderTest, TypedFoldersReplaceTheServerFolder) {
    struct Case {
        const char* typed;
        const char* firmware;
        QString folder;
        std::vector<Message> messages;
    };
    // The typed text is used as a path: its own slash is kept, while '?' and '#' are
    // percent-encoded to %3F and %23. The last case still shows the dialog, but the folder for
    // revision 2.03 replaces the typed "beta".
    const Case cases[] = {
        {"beta", "2.10    ", "beta/", {}},
        {"Local", "2.10    ", "Local/", {}}, // a server folder, not a package
        {"", "2.10    ", "/", {}},           // two slashes after the token
        {"x/y", "2.10    ", "x/y/", {}},
        // A typed text that would start a query or a fragment stays a folder.
        {"a?b#c", "2.10    ", "a%3Fb%23c/", {}},
        {"beta", "2.03    ", "FW_2_06/", {kNotice206}}, // the 2.06 rule still applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        dialogsSeen.clear();
        const int before = server.Requests().size();
        Publish({KytDrive(1, kSorvikModel, c.firmware, "2SV24A01")});
        // The answer has to be queued before the request, because the dialog opens and is answered
        // inside the DownloadFirmware call.
        AnswerNextFolderDialog(QString(c.typed));
        EXPECT_EQ(engine->DownloadFirmware("2SV24A01", 0), 0);
        // Fatal, because the next line indexes the first entry.
        ASSERT_EQ(dialogsSeen.size(), 1u);
        EXPECT_EQ(dialogsSeen[0].className, "QCFolderDlg");
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(engine->firmwareEntryName, "2SV24A01");
        ASSERT_TRUE(SpinUntilRequests(before + 2));
        ASSERT_TRUE(SpinUntilIdle());
        const QString path = ImagePath(c.folder, "2SV24A01");
        EXPECT_EQ(server.Requests().mid(before), QStringList({path, path}));
    }
    // "Local" with a capital L is among the cases, so this also shows that the package keyword is
    // matched with its letter case.
    EXPECT_TRUE(pickerCalls.empty());
}

// "E1682" is a special ID that would normally select tormel4_1_4/, so the zbeta/ path shows that
// the typed folder replaces that choice too. The image names still follow the usual rules: "E1682"
// from the ID and KYT1021.bin from the version's 1021.
TEST_F(TestModeFolderTest, ZentriaAndBiosUseTheirOwnDialogsAndEntryNames) {
    Publish({KytDrive(1, "KYT VESTRALIN3 480GB", "HE2.10", "E1682", "1.0.3.1021")});
    AnswerNextFolderDialog(QString("zbeta"));
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), 0);
    ASSERT_TRUE(SpinUntilRequests(2));
    ASSERT_TRUE(SpinUntilIdle());
    EXPECT_EQ(engine->zentriaEntryName, "E1682");

    AnswerNextFolderDialog(QString("bbeta"));
    EXPECT_EQ(engine->UpdateBios(0), 0);
    // The count is cumulative: two GETs from the Zentria request and two from this one.
    ASSERT_TRUE(SpinUntilRequests(4));
    ASSERT_TRUE(SpinUntilIdle());
    EXPECT_EQ(engine->biosEntryName, "KYT1021.bin");

    ASSERT_EQ(dialogsSeen.size(), 2u);
    EXPECT_EQ(dialogsSeen[0].className, "QCFolderDlg");
    EXPECT_EQ(dialogsSeen[0].presetText, "Enter folder name");
    EXPECT_EQ(dialogsSeen[1].className, "QCBiosFolderDlg");
    EXPECT_EQ(dialogsSeen[1].presetText, "Enter Folder Name");
    const QString zentria = ImagePath("zbeta/", "E1682");
    const QString bios = ImagePath("bbeta/", "KYT1021.bin");
    EXPECT_EQ(server.Requests(), QStringList({zentria, zentria, bios, bios}));
}

// A cancelled dialog returns 1 with a status, like a drive refusal, but without a box. Revision
// 2.10 is past the 2.06 rule, so no notice could end up among the messages either.
TEST_F(TestModeFolderTest, CancelEndsTheRequestWithItsFailureStatusAndNoBox) {
    Publish({KytDrive(1, "KYT VESTRALIN3 480GB", "2.10    ", "2SV24A01", "1.0.3.1021")});
    AnswerNextFolderDialog(std::nullopt);
    EXPECT_EQ(engine->DownloadFirmware("2SV24A01", 0), 1);
    AnswerNextFolderDialog(std::nullopt);
    EXPECT_EQ(engine->UpdateZentriaFirmware(0), 1);
    AnswerNextFolderDialog(std::nullopt);
    EXPECT_EQ(engine->UpdateBios(0), 1);
    EXPECT_EQ(dialogsSeen.size(), 3u);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(recorder.Codes(),
              (std::vector<int>{StatusFirmwareFailed, StatusFirmwareFailed, StatusBiosFailed}));
    EXPECT_FALSE(engine->busy);
    EXPECT_FALSE(engine->biosDownloadPending);
    EXPECT_TRUE(engine->firmwareEntryName.isEmpty()) << "only an answered dialog names the entry";
    SpinUntil([] { return false; }, 20);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// "local" picks a package file: its step is woken at once and nothing is
// downloaded; no file picked ends the request after its box.
TEST_F(TestModeFolderTest, LocalPicksAPackageInsteadOfDownloading) {
    struct Case {
        const char* request;
        const char* startDirectory;
        int packageEvent;
        Message noPackage;
        int failedStatus;
    };
    const Case cases[] = {
        {"firmware", "Package File", EventFirmwarePackage, kNoFirmwarePackage,
         StatusFirmwareFailed},
        {"zentria", "Package File", EventZentriaPackage, kNoFirmwarePackage, StatusFirmwareFailed},
        {"bios", "BIOS Package", EventBiosPackage, kNoBiosPackage, StatusBiosFailed},
    };
    TaggingTranslator translator;
    // The config ID does not start with '2', so no revision gate interferes, nor with 'E', so the
    // Zentria entry name is taken from the revision: "HE2.10" gives "HE2.1".
    Publish({KytDrive(1, "KYT VESTRALIN3 480GB", "HE2.10", "1SV12A03", "1.0.3.1021")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const QString request = QLatin1String(c.request);
        // Queues a fresh "local" answer before each request, since every call opens its own folder
        // dialog.
        auto run = [&] {
            AnswerNextFolderDialog(QString("local"));
            if (request == "firmware")
                return engine->DownloadFirmware("1SV12A03", 0);
            if (request == "zentria")
                return engine->UpdateZentriaFirmware(0);
            return engine->UpdateBios(0);
        };

        // A file picked: the package step runs with the path and entry name.
        pickerCalls.clear();
        messages.clear();
        pickerAnswer = dir.filePath("updates.pkg");
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(pickerCalls.size(), 1u);
        // The bracketed prefix is the translation context added by the translator above, so the
        // title goes through translation. The start directory carries no such tag.
        EXPECT_EQ(pickerCalls[0].first, "[QCDevice]Open File");
        EXPECT_EQ(pickerCalls[0].second, QString(c.startDirectory));
        // The step is awaited and not checked at once, because it runs on the worker and clears
        // busy there.
        ASSERT_TRUE(recorder.WaitForStep(c.packageEvent));
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(engine->busy) << "the package step ended the operation";

        // No file picked.
        const int failuresBefore = recorder.CountOf(c.failedStatus);
        pickerAnswer.clear();
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(messages, std::vector<Message>{c.noPackage});
        // The firmware and Zentria cases share one failure status and the recorder keeps counting
        // across the loop, so the check is for one more and not for a fixed total.
        EXPECT_EQ(recorder.CountOf(c.failedStatus), failuresBefore + 1);
        ASSERT_TRUE(recorder.WaitForStep(c.packageEvent));
        // The one step is that of the first run. Ending without a file adds no second one.
        EXPECT_EQ(recorder.StepCount(c.packageEvent), 1);
        EXPECT_FALSE(engine->busy);
        EXPECT_FALSE(engine->biosDownloadPending);
    }
    EXPECT_EQ(engine->firmwarePackagePath, QString());
    // The entry names outlast the runs without a file, while the package path is empty after them.
    EXPECT_EQ(engine->firmwareEntryName, "1SV12A03");
    EXPECT_EQ(engine->zentriaEntryName, "HE2.1");
    EXPECT_EQ(engine->biosEntryName, "KYT1021.bin");
    SpinUntil([] { return false; }, 20);
    EXPECT_TRUE(server.Requests().isEmpty());
}

} // namespace
