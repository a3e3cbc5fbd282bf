// The BIOS update end to end: both steps and both forms against simulated
// drives on the virtual clock, read on the wire, in the status codes, the
// messages, the equal-version question, and the BIOS the drive reports
// afterwards.
#include "UpdateHarness.h"
#include "tests/support/BiosDrive.h"
#include "tests/support/BytesRead.h"

#include <cstring>

using namespace updatetest;

namespace {

// Sends BIOS images through UpdateBios to simulated drives and checks what the engine told the
// user and what reached the drive. A case first calls AddDrive, which publishes the record and
// marks where the new status codes begin, then Run or Wake, which return once the step has ended.
// Only after that are codes, messages, questions and frames compared. The version in the published
// record decides which way the engine goes, while the simulated drive shows the result on the wire
// and in its next identity data.
constexpr char kTitle[] = "KYT Technology Ruvadur";
constexpr char kSectorModel[] = "KYT VESTRALIN3 480GB";
constexpr char kMerinModel[] = "KYT merin 256GB"; // the family ignores letter case
constexpr char kDuvekModel[] = "KYT DUVEK3 512GB";
constexpr int kFirstDrive = 1;
// 184 sectors of 512 bytes: 184 * 512 = 94208. Shorter images are filled up to this size and
// longer ones are refused.
constexpr int kSectorFormBytes = 94208;

const Message kComplete{kTitle, "BIOS download successful, restart computer to complete BIOS "
                                "update procedure."};
const Message kIdDiffers{kTitle, "BIOS File is not available"};
const Message kDriver{kTitle, "Driver update required before BIOS update!\n\rPlease install "
                              "latest Windows driver first!"};
const Message kBoot{kTitle, "BIOS update is not supported on primary drive."};
constexpr char kQuestion[] =
    "Drive has most recent BIOS!\n\rPress OK to update anyway or Cancel to exit";

// Chooses how the image reaches the engine: as an entry of a package picked in test mode, or as an
// answer of the local HTTP server. Both begin with the same UpdateBios request but end in
// different step events, so Run must wait for the one that fits.
enum class Form { Package, Download };
const char* NameOf(Form f) {
    return f == Form::Package ? "package" : "download";
}

// A sector-form image: version numbers at 6, 8, 10 and the BIOS ID at 35, 34.
QByteArray SectorImage(int size, uint8_t v1, uint8_t v2, uint8_t v3, uint8_t idHigh,
                       uint8_t idLow) {
    QByteArray image = testsupport::makeTestImage(size, 9);
    // The ID's high byte lies behind its low byte, so 10h at 35 and 21h at 34 read as "1021". With
    // 1, 0, 3 as version numbers the whole text is "1.0.3.1021".
    const std::pair<int, uint8_t> fields[] = {
        {6, v1}, {8, v2}, {10, v3}, {35, idHigh}, {34, idLow}};
    // Fields beyond the end are left out, which lets the same helper make truncated images: at 20
    // bytes the version numbers at 6, 8 and 10 are there, but the ID at 34 and 35 is not.
    for (const auto& [at, value] : fields)
        if (at < size)
            image[at] = static_cast<char>(value);
    return image;
}

// A WRITE BUFFER form image: version characters at 9, 10, 11.
QByteArray MerinImage(int size, const char* version3) {
    // (makeTestImage's counter pattern is meant for images of up to a few MiB.)
    QByteArray image =
        size <= (1 << 20) ? testsupport::makeTestImage(size, 5) : QByteArray(size, '\x5a');
    // Stops at the end of the image, so version3 needs only as many characters as fit. With 10
    // bytes only offset 9 is written, and a one-character string is enough.
    for (int i = 0; i < 3 && 9 + i < size; ++i)
        image[9 + i] = version3[i];
    return image;
}

// Adds BIOS drives and both ways of starting the step to the update harness. The drive number
// grows with each AddDrive, so every turn of a loop gets a drive with its own path and serial, and
// requests or faults of an earlier turn stay with the earlier drive. The requests themselves use
// record index 0.
class BiosUpdateTest : public UpdateTest {
protected:
    // A drive carrying a BIOS: the sector form with version and ID facts, or
    // a MERIN/DUVEK3 drive.
    simulated::SimulatedDrive& AddDrive(const char* model, const QString& biosVersion,
                                        bool boot = false) {
        const simulated::DriveDescription d =
            testdrives::HxBiosDrive(number_, model, "KYTSER" + std::to_string(number_));
        simulated::SimulatedDrive& drive = backend.addDrive(d);
        DriveRecord record = downloadtest::KytDrive(number_, model, "HE2.10", "", QString());
        // The version goes into the record only, not into the simulated drive's description. A
        // test can therefore give the engine a text such as "1A.0.3.1021" or an empty one to
        // compare with, whatever the drive itself reports.
        record.biosVersion = biosVersion;
        record.hasBios = true;
        record.transport = TransportScsi;
        record.isBootDrive = boot;
        Publish({record});
        ++number_;
        // Codes() drops this many entries from the front, so the offset has to be taken before the
        // step starts. Messages and questions are emptied at the same point, to leave just what
        // the coming step produces.
        ignoredCodes = recorder.Codes().size();
        messages.clear();
        questions.clear();
        return drive;
    }

    // The image name of the download form for the drives that use it here
    // (sector-form drives with a version naming BIOS ID 1021).
    static QString ImageName(const QString& model) {
        if (model.contains("MERIN", Qt::CaseInsensitive))
            return "merin_bios.bin";
        if (model.contains("DUVEK3", Qt::CaseInsensitive))
            return "duvek3_bios.bin";
        // The number in the name is the BIOS ID at the end of the drive version, so the download
        // form works here only for versions ending in 1021. Cases with another ID or no version
        // use the package form, where the harness takes the entry name from the engine.
        return "KYT1021.bin";
    }

    void Run(Form form, const QByteArray& image) {
        // The record is read back for its model, which picks the path the server has to answer.
        // The package form doesn't need it.
        DriveRecord record;
        ASSERT_TRUE(engine->CopyRecord(0, &record));
        auto start = [this] { return engine->UpdateBios(0); };
        if (form == Form::Package)
            RunPackage(image, EventBiosPackage, start);
        else
            RunDownload(downloadtest::ImagePath("release/", ImageName(record.model)), image,
                        EventBiosDownloaded, start);
        // Both flags must be down after a success, a refusal and a failure alike. Checking them
        // here covers each test that goes through Run.
        EXPECT_FALSE(engine->busy);
        EXPECT_FALSE(engine->biosDownloadPending);
    }

    // Starts the download step with a claimed size that may differ from the bytes in hand, which
    // is how the tests reach the wait for missing bytes and the size refusal. The path is fixed,
    // so the drive must be a sector-form one with BIOS ID 1021.
    void Wake(const QByteArray& arrived, int64_t claimed) {
        WakeDownloadStep(
            downloadtest::ImagePath("release/", "KYT1021.bin"),
            [this] { return engine->UpdateBios(0); }, arrived, claimed, EventBiosDownloaded);
        EXPECT_FALSE(engine->busy);
        EXPECT_FALSE(engine->biosDownloadPending);
    }

    // The BIOS downloads the drive received: vendor B0h with count B8h, or
    // WRITE BUFFER.
    std::vector<Frame> Downloads(simulated::SimulatedDrive& drive) const {
        std::vector<Frame> out;
        // The identity read uses command B0h too, so the LBA mid byte tells the two apart. The
        // count isn't part of the filter: a download with a wrong count is still listed, and the
        // count check in the test can catch it. Frames that failed are listed as well.
        for (const Frame& f : Frames(drive))
            if ((f.command == 0xB0 && f.lbaMid == 0x98) || f.cdb0 == 0x3B)
                out.push_back(f);
        return out;
    }

    // The drive's BIOS identity sector, read through the command layer.
    Bytes IdentitySector(int number) {
        uint8_t sector[512] = {};
        // Opens the drive on the engine's own handle, so this belongs after the step has ended,
        // when the worker no longer uses it. The read adds a request to the drive's record, which
        // Downloads leaves out.
        EXPECT_EQ(engine->OpenDrive(PathOf(number)), 0);
        EXPECT_TRUE(engine->commands.GetVestralinBIOSId(engine->driveHandle, sector));
        engine->CloseDrive();
        return Bytes(sector, sector + 512);
    }
    // INQUIRY bytes 45-47, where MERIN and DUVEK3 drives report their BIOS.
    std::string InquiryVersion(int number) {
        uint8_t inquiry[512] = {};
        EXPECT_EQ(engine->OpenDrive(PathOf(number)), 0);
        EXPECT_TRUE(engine->commands.GetIdentifyData(engine->driveHandle, inquiry));
        engine->CloseDrive();
        // The three characters are taken by length, since nothing promises a terminator behind
        // them.
        return std::string(reinterpret_cast<char*>(inquiry) + 45, 3);
    }

    // AddDrive has already moved number_ on, so the drive added last is one below it.
    int LastNumber() const { return number_ - 1; }

private:
    int number_ = kFirstDrive;
};

Bytes Padded(const QByteArray& image, int size) {
    Bytes b(size, 0);
    // Copies no more than both sides hold. With size equal to the image's own size this is a plain
    // conversion to Bytes; with a larger size the rest stays zero.
    std::memcpy(b.data(), image.constData(), std::min<int>(size, image.size()));
    return b;
}

// ---- The sector form --------------------------------------------------------------

TEST_F(BiosUpdateTest, TheSectorFormSends184SectorsWithZerosBehindTheImage) {
    for (Form form : {Form::Package, Form::Download}) {
        // One size leaves 94208 - 40000 = 54208 bytes to be filled with zeros, the other fills the
        // 184 sectors exactly and is the largest that is accepted.
        for (int size : {40000, kSectorFormBytes}) {
            SCOPED_TRACE(testing::Message() << NameOf(form) << ' ' << size);
            simulated::SimulatedDrive& drive = AddDrive(kSectorModel, "1.0.3.1021");
            // Drops the pauses of earlier turns, or the count of 1000 ms sleeps below would add up
            // over the loop.
            clock.clearSleeps();
            const QByteArray image = SectorImage(size, 1, 0, 4, 0x10, 0x21);
            Run(form, image);
            EXPECT_EQ(Codes(), std::vector<int>{StatusBiosComplete});
            EXPECT_EQ(messages, std::vector<Message>{kComplete});
            EXPECT_TRUE(questions.empty());
            const std::vector<Frame> sent = Downloads(drive);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].count, 0xB8);
            EXPECT_EQ(sent[0].device, 0xE0);
            // Compares the whole payload, so leftover bytes behind a short image would show, not
            // just a wrong length.
            EXPECT_EQ(sent[0].data, Padded(image, kSectorFormBytes));
            // The pauses around the copy.
            const std::vector<uint32_t> sleeps = clock.sleeps();
            EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000u), 2);
            // The next identity read reports the new version.
            const Bytes identity = IdentitySector(LastNumber());
            // Version bytes 1, 0, 4 and ID bytes 10h, 21h come back as "104.1021": the version
            // without its dots, then the ID, eight characters from offset 4.
            EXPECT_EQ(std::string(identity.begin() + 4, identity.begin() + 12), "104.1021");
        }
    }
}

TEST_F(BiosUpdateTest, VersionAndBiosIdGatesOfTheSectorForm) {
    struct Case {
        const char* name;
        QString driveVersion;
        QByteArray image;
        std::vector<int> codes;
        std::vector<Message> messages;
        bool asked;
        bool sent;
    };
    // An ID that differs ends the step with a message and no question. Then only an equal version
    // text asks, and any other text goes straight to the download. The test is for equality, not
    // for newer or older: "1A" against "1a" counts as different and is sent unasked.
    const Case cases[] = {
        {"newer version",
         "1.0.3.1021",
         SectorImage(40000, 1, 0, 4, 0x10, 0x21),
         {StatusBiosComplete},
         {kComplete},
         false,
         true},
        {"BIOS ID differs",
         "1.0.3.1021",
         SectorImage(40000, 1, 0, 4, 0x10, 0x41),
         {StatusClear, StatusBiosFailed},
         {kIdDiffers},
         false,
         false},
        // Bytes below 10h print without a leading zero: 10h 05h is "105".
        {"ID without leading zero",
         "1.0.3.1005",
         SectorImage(40000, 1, 0, 4, 0x10, 0x05),
         {StatusClear, StatusBiosFailed},
         {kIdDiffers},
         false,
         false},
        {"ID without leading zero, drive too",
         "1.0.3.105",
         SectorImage(40000, 1, 0, 4, 0x10, 0x05),
         {StatusClear, StatusBiosFailed},
         {kIdDiffers},
         false,
         false},
        // An empty version skips the ID test and can never be equal.
        {"empty drive version",
         "",
         SectorImage(40000, 1, 0, 3, 0x99, 0x99),
         {StatusBiosComplete},
         {kComplete},
         false,
         true},
        // Equal texts ask (OK here); "%x" of 1Ah is "1a".
        {"equal version",
         "1.0.3.1021",
         SectorImage(40000, 1, 0, 3, 0x10, 0x21),
         {StatusBiosComplete},
         {kComplete},
         true,
         true},
        {"equal version, hex",
         "1a.0.3.1021",
         SectorImage(40000, 0x1A, 0, 3, 0x10, 0x21),
         {StatusBiosComplete},
         {kComplete},
         true,
         true},
        {"upper-case hex is another text",
         "1A.0.3.1021",
         SectorImage(40000, 0x1A, 0, 3, 0x10, 0x21),
         {StatusBiosComplete},
         {kComplete},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulated::SimulatedDrive& drive = AddDrive(kSectorModel, c.driveVersion);
        // Uses the package form because the drive versions here end in different IDs or are empty.
        // The answer to a question stays at the harness default, OK, so the cases that ask go on
        // to the download.
        Run(Form::Package, c.image);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Downloads(drive).size(), c.sent ? 1u : 0u);
    }
}

TEST_F(BiosUpdateTest, TheEqualVersionQuestionOnlyCancelDeclines) {
    struct Case {
        const char* model;
        QString driveVersion;
        QByteArray image;
    };
    // Each image is built to spell the drive's version: 1, 0, 3, 10h, 21h gives "1.0.3.1021", and
    // the characters "123" stand for "1.2.3". Without that match the question would not come up.
    const Case cases[] = {
        {kSectorModel, "1.0.3.1021", SectorImage(40000, 1, 0, 3, 0x10, 0x21)},
        {kMerinModel, "1.2.3", MerinImage(40000, "123")},
        {kDuvekModel, "4.5.6", MerinImage(50000, "456")},
    };
    struct Answer {
        int answer;
        std::vector<int> codes;
        std::vector<Message> messages;
    };
    const Answer answers[] = {
        {IDCANCEL, {StatusClear, StatusBiosFailed}, {}},
        {IDOK, {StatusBiosComplete}, {kComplete}},
        {IDYES, {StatusBiosComplete}, {kComplete}}, // any answer but Cancel goes on
    };
    for (Form form : {Form::Package, Form::Download}) {
        for (const Case& c : cases) {
            for (const Answer& a : answers) {
                SCOPED_TRACE(testing::Message()
                             << NameOf(form) << ' ' << c.model << ' ' << a.answer);
                simulated::SimulatedDrive& drive = AddDrive(c.model, c.driveVersion);
                // Must be set before Run, because the message box handler returns it while the
                // step is under way. It keeps its value between turns, so each turn sets it anew.
                questionAnswer = a.answer;
                Run(form, c.image);
                ASSERT_EQ(questions.size(), 1u);
                EXPECT_EQ(questions[0].text, kQuestion);
                EXPECT_EQ(questions[0].caption, kTitle);
                EXPECT_EQ(questions[0].type, MB_OKCANCEL);
                // Cancel ends with the same two codes as a BIOS ID that differs, but without a
                // message, as the user has just made the choice.
                EXPECT_EQ(Codes(), a.codes);
                EXPECT_EQ(messages, a.messages);
                EXPECT_EQ(Downloads(drive).size(), a.answer == IDCANCEL ? 0u : 1u)
                    << "Cancel sends nothing to the drive";
            }
        }
    }
}

// ---- The WRITE BUFFER form --------------------------------------------------------

TEST_F(BiosUpdateTest, TheWriteBufferFormSendsTheWholeImage) {
    for (Form form : {Form::Package, Form::Download}) {
        for (const char* model : {kMerinModel, kDuvekModel}) {
            SCOPED_TRACE(testing::Message() << NameOf(form) << ' ' << model);
            simulated::SimulatedDrive& drive = AddDrive(model, "1.2.3");
            // "124" differs from the drive's "1.2.3", so the image goes out without a question.
            const QByteArray image = MerinImage(100000, "124");
            Run(form, image);
            EXPECT_EQ(Codes(), std::vector<int>{StatusBiosComplete});
            EXPECT_TRUE(questions.empty());
            const std::vector<Frame> sent = Downloads(drive);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].cdb, (Bytes{0x3B, 0x07, 0x0A, 0, 0, 0, 0x03, 0x7C, 0x20, 0}));
            EXPECT_EQ(sent[0].data, Padded(image, image.size()));
            // The new version is read from the drive itself, which shows that the image was taken
            // over and not merely sent.
            EXPECT_EQ(InquiryVersion(LastNumber()), "124");
        }
    }
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(BiosUpdateTest, TheBiosIdReadFailingEndsTheStepEvenWhenVersionsDiffer) {
    simulated::SimulatedDrive& drive = AddDrive(kSectorModel, "1.0.3.1021");
    simulated::FaultMatch match;
    match.ataCommand = 0xB0;
    simulated::Fault fault;
    // Identity read and download share command B0h, so a fault for one request hits the read
    // alone. The image says 2.0.0 against the drive's 1.0.3, so no version question could have
    // stopped the step: the failed read does, with the driver message and no download.
    fault.remaining = 1; // the identity read comes first
    drive.addFault(match, fault);
    Run(Form::Download, SectorImage(40000, 2, 0, 0, 0x10, 0x21));
    EXPECT_EQ(Codes(), (std::vector<int>{StatusClear, StatusBiosFailed}));
    EXPECT_EQ(messages, std::vector<Message>{kDriver});
    EXPECT_TRUE(Downloads(drive).empty());
}

TEST_F(BiosUpdateTest, AFailedOrRefusedDownloadFailsTheStep) {
    using simulated::Fault;
    for (const char* model : {kSectorModel, kMerinModel}) {
        for (Fault::Kind kind : {Fault::FailRequest, Fault::ErrorRegister}) {
            SCOPED_TRACE(testing::Message() << model << ' ' << kind);
            const bool merin = std::strcmp(model, kMerinModel) == 0;
            simulated::SimulatedDrive& drive = AddDrive(model, merin ? "1.2.3" : "1.0.3.1021");
            simulated::FaultMatch match;
            Fault fault;
            fault.kind = kind;
            // WRITE BUFFER has an operation code of its own, so this fault can be set at once and
            // can't hit an earlier read.
            if (merin) {
                match.scsiOpcode = 0x3B;
                drive.addFault(match, fault);
            } else {
                // After the identity read, which shares the command code.
                match.ataCommand = 0xB0;
                // A fault on B0h set now would strike the identity read and end the step too
                // early. The first matching command takes 7 virtual milliseconds, and that sleep
                // sets the fault, so the read passes and the download is hit.
                ArmAfterFirst(drive, 0xB0, 0xD6, match, fault);
            }
            const QByteArray image =
                merin ? MerinImage(40000, "124") : SectorImage(40000, 1, 0, 4, 0x10, 0x21);
            Run(Form::Package, image);
            // A download that fails on the drive gives the failure code alone, without the
            // StatusClear that a refusal by ID or by Cancel sends first.
            EXPECT_EQ(Codes(), std::vector<int>{StatusBiosFailed});
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(Downloads(drive).size(), 1u) << "sent once, never repeated";
            // The hook holds a reference to this turn's drive, so it is taken away before the next
            // turn adds another.
            clock.setOnSleep({});
        }
    }
}

TEST_F(BiosUpdateTest, TheBootDrive) {
    // The download step refuses it before opening it.
    simulated::SimulatedDrive& boot = AddDrive(kSectorModel, "1.0.3.1021", true);
    // Starts from an empty request list, so that the check below speaks only of the update.
    boot.clearRequests();
    Run(Form::Download, SectorImage(40000, 1, 0, 4, 0x10, 0x21));
    // The refusal reports its own failure along with the message, and then the general ending of
    // the step adds the read error and a second failure code.
    EXPECT_EQ(Codes(),
              (std::vector<int>{StatusBiosFailed, StatusMicrocodeReadError, StatusBiosFailed}));
    EXPECT_EQ(messages, std::vector<Message>{kBoot});
    EXPECT_TRUE(boot.requests().empty());

    // The package step updates it like any other.
    simulated::SimulatedDrive& alsoBoot = AddDrive(kSectorModel, "1.0.3.1021", true);
    Run(Form::Package, SectorImage(40000, 1, 0, 4, 0x10, 0x21));
    EXPECT_EQ(Codes(), std::vector<int>{StatusBiosComplete});
    EXPECT_EQ(Downloads(alsoBoot).size(), 1u);
}

TEST_F(BiosUpdateTest, PathsThatEndBeforeTheDriveIsChanged) {
    // Not opened.
    AddDrive(kSectorModel, "1.0.3.1021");
    DriveRecord record;
    ASSERT_TRUE(engine->CopyRecord(0, &record));
    // No drive is added under number 42, so opening this path fails while the rest of the record
    // stays valid.
    record.path = PathOf(42);
    Publish({record});
    Run(Form::Package, SectorImage(40000, 1, 0, 4, 0x10, 0x21));
    EXPECT_EQ(Codes(), (std::vector<int>{StatusDriveOpenFailed, StatusMicrocodeReadError,
                                         StatusBiosFailed}));

    // The package entry is not there.
    simulated::SimulatedDrive& drive = AddDrive(kSectorModel, "1.0.3.1021");
    // The drive's version asks for entry KYT1021.bin, but the package holds only KYT1041.bin.
    // RunPackageFile is called directly because RunPackage would have the picker write a package
    // with the fitting entry name over this path.
    const QString path = dir.filePath("other.pkg");
    ASSERT_TRUE(testsupport::PackageWriter()
                    .add("KYT1041.bin", SectorImage(40000, 1, 0, 4, 0x10, 0x21))
                    .write(path));
    RunPackageFile(path, EventBiosPackage, [this] { return engine->UpdateBios(0); });
    EXPECT_EQ(Codes(), (std::vector<int>{StatusMicrocodeReadError, StatusMicrocodeReadError,
                                         StatusBiosFailed}));
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_FALSE(engine->biosDownloadPending);
}

TEST_F(BiosUpdateTest, BytesThatNeverArriveFailAfterSixtySeconds) {
    simulated::SimulatedDrive& drive = AddDrive(kSectorModel, "1.0.3.1021");
    std::vector<uint32_t> sleepsAtGiveUp;
    // Copies the sleeps at the moment the read error is reported, so pauses made later in the step
    // don't mix into the comparison.
    recorder.SetHook([&](int code) {
        if (code == StatusMicrocodeReadError)
            sleepsAtGiveUp = clock.sleeps();
    });
    clock.clearSleeps();
    // 30000 bytes have arrived and 40000 are claimed, so the step waits for 10000 that don't come.
    Wake(SectorImage(40000, 1, 0, 4, 0x10, 0x21).left(30000), 40000);
    // The hook refers to a local vector and must not outlive the test body.
    recorder.SetHook({});
    EXPECT_EQ(Codes(), (std::vector<int>{StatusMicrocodeReadError, StatusBiosFailed}));
    // 20 pauses of 3000 ms make the 60 seconds, all on the virtual clock, so the test doesn't
    // really wait that long.
    EXPECT_EQ(sleepsAtGiveUp, std::vector<uint32_t>(20, 3000));
    EXPECT_TRUE(Downloads(drive).empty());
}

// ---- Hostile images ---------------------------------------------------------------

TEST_F(BiosUpdateTest, ImagesThatDoNotFitAreRefusedAndShortOnesReadAsZeros) {
    struct Case {
        const char* name;
        const char* model;
        QString driveVersion;
        QByteArray image;
        std::vector<int> codes;
        int sent;
    };
    // The sent count tells two failures apart: 0 means the engine refused before sending, 1 means
    // the request reached the drive. The empty WRITE BUFFER image fails with 1. The largest case
    // has 1000000h = 16777216 bytes, one more than a 24-bit length can hold.
    const Case cases[] = {
        // Longer than the 184 sectors: refused, not cut.
        {"sector form, one byte too long",
         kSectorModel,
         "1.0.3.1021",
         SectorImage(kSectorFormBytes + 1, 1, 0, 4, 0x10, 0x21),
         {StatusBiosFailed},
         0},
        // Empty: every field reads zero, so the BIOS ID "00" differs.
        {"sector form, empty",
         kSectorModel,
         "1.0.3.1021",
         QByteArray(),
         {StatusClear, StatusBiosFailed},
         0},
        {"sector form, empty, no drive version",
         kSectorModel,
         "",
         QByteArray(),
         {StatusBiosComplete},
         1},
        {"sector form, 20 bytes",
         kSectorModel,
         "1.0.3.1021",
         SectorImage(20, 1, 0, 4, 0, 0),
         {StatusClear, StatusBiosFailed},
         0},
        // Fewer than 12 bytes: a version of zero characters; the drive refuses
        // an empty WRITE BUFFER.
        {"write buffer form, empty", kMerinModel, "1.2.3", QByteArray(), {StatusBiosFailed}, 1},
        {"write buffer form, 10 bytes",
         kMerinModel,
         "1.2.3",
         MerinImage(10, "1"),
         {StatusBiosComplete},
         1},
        {"write buffer form, past 24 bits",
         kMerinModel,
         "1.2.3",
         MerinImage(0x1000000, "124"),
         {StatusBiosFailed},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulated::SimulatedDrive& drive = AddDrive(c.model, c.driveVersion);
        Run(Form::Package, c.image);
        EXPECT_EQ(Codes(), c.codes);
        // A missing or cut version never equals the drive's text, so none of these images brings
        // up the question.
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(static_cast<int>(Downloads(drive).size()), c.sent);
    }
}

// A package entry claiming gigabytes (which the file holds, in a hole) is
// refused by its size, as a longer image of either form is, without its data
// being read.
TEST_F(BiosUpdateTest, APackageEntryClaimingGigabytesIsRefusedUnread) {
    for (const char* model : {kSectorModel, kMerinModel}) {
        SCOPED_TRACE(model);
        simulated::SimulatedDrive& drive = AddDrive(model, "1.0.3.1021");
        // The log would otherwise keep the line of the first model, and the search below could
        // pass on it in the second turn.
        ClearLog();
        // Made just before the request, so that the reads counted are those of the step and not of
        // the setup.
        const testsupport::ReadCounter reads;
        ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
        RunPackage(
            [](const QByteArray& name) {
                // The entry claims ffffff00h bytes, which is the 4294967040 in the log line, while
                // the image handed in has only 40000.
                return testsupport::claimingPackage(name, SectorImage(40000, 1, 0, 4, 0x10, 0x21),
                                                    0xffffff00u, 0xffffff00u);
            },
            EventBiosPackage, [this] { return engine->UpdateBios(0); });
        EXPECT_LT(reads.Taken(), testsupport::kRefusedUnreadBound);
        EXPECT_EQ(Codes(), std::vector<int>{StatusBiosFailed});
        EXPECT_TRUE(drive.requests().empty()) << "refused before the drive is opened";
        EXPECT_TRUE(LogText().contains("UpdateBios: image of 4294967040 bytes is too large\r\n"));
        EXPECT_FALSE(engine->busy);
        EXPECT_FALSE(engine->biosDownloadPending);
    }
}

TEST_F(BiosUpdateTest, ADownloadClaimingMoreThanTheSectorFormHoldsIsRefused) {
    simulated::SimulatedDrive& drive = AddDrive(kSectorModel, "1.0.3.1021");
    drive.clearRequests();
    // Widened before the shift, as 3 << 30 doesn't fit an int. All 40000 bytes are there but
    // 3221225472 are claimed, and the step ends on the claim at once: the read error that follows
    // the long wait is absent from the codes.
    Wake(SectorImage(40000, 1, 0, 4, 0x10, 0x21), int64_t(3) << 30);
    EXPECT_EQ(Codes(), std::vector<int>{StatusBiosFailed});
    EXPECT_TRUE(drive.requests().empty()) << "refused before the drive is opened";
}

} // namespace
