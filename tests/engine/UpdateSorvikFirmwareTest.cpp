// The firmware update of Sorvik-platform drives end to end: both steps
// against simulated drives on the virtual clock, read on the wire (chunks,
// offsets, reset), in the status codes and in the revision the drive reports
// afterwards.
#include "UpdateHarness.h"
#include "engine/PackageReader.h"
#include "tests/support/BytesRead.h"

#include <cstring>

using namespace updatetest;

namespace {

// The fixture adds a simulated drive, publishes it as the engine's listing and runs
// DownloadFirmware on index 0, with the image handed over as a package file or as a download.
// Helpers then turn the drive's frames into chunks and reset counts, and read its IDENTIFY
// revision back through the engine, so a test compares what was sent with what was reported. The
// table tests run their cases on one engine and one clock. Before a case starts, its loop empties
// the listing and takes a new drive number, and where needed it also resets the marks for codes,
// sleeps and log. AddDrive has to come before Run or Wake, because it sets the config text from
// which they build the image path.
constexpr char kModel[] = "KYT SV120 SSD";
constexpr uint8_t kDownloadMicrocode = 0x92;
constexpr uint8_t kDeviceReset = 0x08;
constexpr int kFirstDrive = 1;

enum class Form { Package, Download };
enum class Link { Ata, Scsi };

const char* NameOf(Form f) {
    return f == Form::Package ? "package" : "download";
}
const char* NameOf(Link l) {
    return l == Link::Ata ? "ATA" : "SCSI";
}

// An image of `size` bytes whose revision bytes 256-263 are `revision`.
QByteArray Image(int size, const QByteArray& revision = "SV2.00XY", uint8_t seed = 3) {
    QByteArray image = testsupport::makeTestImage(size, seed);
    // The second condition keeps a short image at its size: 260 bytes take only the first four
    // revision characters, at 256 to 259, and 200 bytes take none. A revision shorter than eight
    // characters is filled up with zero bytes, not blanks.
    for (int i = 0; i < 8 && 256 + i < size; ++i)
        image[256 + i] = i < revision.size() ? revision[i] : '\0';
    return image;
}

// IDENTIFY words 23-26 as the ATA string they are, blanks and all.
std::string RevisionOf(const simulated::Sector& identify) {
    std::string s;
    // Word 23 starts at byte 46, and ATA strings hold the first character of a pair in the high
    // byte. The XOR with 1 swaps each pair, so i = 0 reads byte 47 and i = 1 reads byte 46.
    for (int i = 0; i < 8; ++i)
        s += static_cast<char>(identify[46 + (i ^ 1)]);
    return s;
}

// Holds the listing that the engine is given and the config text of the drive added last. The
// engine, clock, recorder and simulated backend come from UpdateTest and live through all cases of
// a test, so whatever one case leaves in them is seen by the next.
class SorvikUpdateTest : public UpdateTest {
protected:
    // One Sorvik-platform drive, listed as the scan would list it.
    simulated::SimulatedDrive& AddDrive(Link link, const QString& firmware = "SV1.10",
                                        const char* configId = "1SV12A03", bool boot = false,
                                        int number = kFirstDrive, const char* resetAnswer = "") {
        simulated::DriveDescription d;
        d.driveNumber = number;
        d.identify = simulated::IdentifyBuilder()
                         .model(kModel)
                         .serial("KYTSER" + std::to_string(number))
                         .firmware(firmware.toStdString())
                         .sectors(234441648)
                         .build();
        // The same capacity as the IDENTIFY sector count: 234441648 sectors of 512 bytes are
        // 120034123776 bytes. Change both together.
        d.capacityBytes = 120034123776ull;
        d.portDriver = -1; // the bus type decides
        if (link == Link::Scsi) {
            // The bus type and the record's transport below both follow `link`, so the drive and
            // its listing agree. With pass-through refused, an update that took the ATA route to
            // this drive would not get through.
            d.busType = BusTypeSas;
            d.acceptsAtaPassThrough = false;
        }
        d.extra["vendor"] = "sorvik";
        d.extra["config_id"] = configId;
        // The key is left out for an empty answer, which gives the drive's ordinary reply to a
        // reset, its signature.
        if (*resetAnswer != '\0')
            d.extra["device_reset"] = resetAnswer;
        simulated::SimulatedDrive& drive = backend.addDrive(d);
        // The record carries the same model, firmware and config id as the simulated drive. Its
        // firmware text matters to the result, because its first character decides the byte order
        // of the expected revision.
        DriveRecord record = downloadtest::KytDrive(number, kModel, firmware, configId);
        record.transport = link == Link::Scsi ? TransportScsi : TransportAta;
        record.isBootDrive = boot;
        // Records are appended and the whole list is published. Run and Wake update index 0, so a
        // loop must clear `records` before the next AddDrive, or the update would go to the drive
        // of an earlier case.
        records.push_back(record);
        Publish(records);
        configText = QString::fromLatin1(configId);
        return drive;
    }

    // Both forms start the same request and differ in how the image gets there: the package form
    // wraps it in a package file, the download form serves it under the path made from configText.
    // The two also end in different step events, so the event must match the form.
    void Run(Form form, const QByteArray& image) {
        auto start = [this] { return engine->DownloadFirmware(configText, 0); };
        if (form == Form::Package)
            RunPackage(image, EventFirmwarePackage, start);
        else
            RunDownload(downloadtest::ImagePath("release/", configText), image,
                        EventFirmwareDownloaded, start);
    }

    // The bytes that arrive and the size that the download claims are given apart. This lets a
    // test claim more than ever comes, or a size beyond 32 bits, without building such an image.
    void Wake(const QByteArray& arrived, int64_t claimed) {
        WakeDownloadStep(
            downloadtest::ImagePath("release/", configText),
            [this] { return engine->DownloadFirmware(configText, 0); }, arrived, claimed,
            EventFirmwareDownloaded);
    }

    // One microcode request as it was sent. `blocks` and `offset` count 512-byte sectors, while
    // `data` holds bytes; the equality lets whole lists be compared in order.
    struct Chunk {
        int blocks;
        int offset;
        Bytes data;
        bool operator==(const Chunk& o) const {
            return blocks == o.blocks && offset == o.offset && data == o.data;
        }
    };
    // Picks the microcode frames out of all that the drive received, in the order they came. A
    // chunk that the drive failed or refused is in the list too, since it is the request that
    // counts here and not its outcome.
    std::vector<Chunk> Chunks(simulated::SimulatedDrive& drive) const {
        std::vector<Chunk> chunks;
        for (const Frame& f : Frames(drive)) {
            if (f.command != kDownloadMicrocode)
                continue;
            EXPECT_EQ(f.features, 0x03) << "subcommand: download with offsets";
            // Count and offset are 16-bit values split over two registers each, low byte first.
            // The third chunk of a 70000-byte image has count 9 and lbaLow 0, and offset 128 as
            // lbaMid 128 and lbaHigh 0.
            chunks.push_back({f.count | f.lbaLow << 8, f.lbaMid | f.lbaHigh << 8, f.data});
        }
        return chunks;
    }
    int Resets(simulated::SimulatedDrive& drive) const {
        int n = 0;
        for (const Frame& f : Frames(drive))
            n += f.command == kDeviceReset;
        return n;
    }

    // The drive's revision as IDENTIFY reports it now.
    std::string ReadBackRevision(int number = kFirstDrive) {
        uint8_t identify[512] = {};
        // These checks do not stop the function, so CloseDrive is reached even when opening or
        // reading fails. The buffer then keeps its zero bytes, and the comparison in the caller
        // fails as well.
        EXPECT_EQ(engine->OpenDrive(PathOf(number)), 0);
        EXPECT_EQ(engine->ReadIdentify(identify), 0);
        engine->CloseDrive();
        simulated::Sector s;
        std::memcpy(s.data(), identify, 512);
        return RevisionOf(s);
    }

    // The drive reports `revision` after the update, whatever the image said.
    void ReportAfterUpdate(simulated::SimulatedDrive& drive, const std::string& revision) {
        // The settle wait of 2000 ms comes after the image has been sent and right before IDENTIFY
        // is read, so a change made in it replaces whatever revision the drive took from the
        // image. The 3000 ms waits for missing bytes do not trigger it. The hook refers to `drive`
        // and stays set until the caller clears it.
        clock.setOnSleep([&drive, revision](uint32_t ms) {
            if (ms != 2000)
                return;
            // Only the eight revision bytes change; model and serial must stay, as the rest of
            // IDENTIFY is what the drive had before. A revision shorter than eight characters ends
            // in zero bytes.
            simulated::Sector id = drive.description().identify;
            for (size_t i = 0; i < 8; ++i)
                id[46 + (i ^ 1)] = i < revision.size() ? static_cast<uint8_t>(revision[i]) : 0;
            drive.setIdentify(id);
        });
    }

    // The listing as last built. Tests may change an entry after AddDrive, but the engine sees the
    // change only after another Publish.
    std::vector<DriveRecord> records;
    QString configText;
};

// Returns the `n` bytes from `at` as a chunk must carry them, with zero bytes past the end of the
// image. For 40000 bytes, Slice(image, 32768, 7680) copies 7232 bytes and leaves 448 zero.
Bytes Slice(const QByteArray& image, int at, int n) {
    Bytes b(n, 0);
    // The lower limit of 0 covers a start beyond the end of the image, where the difference is
    // negative and memcpy would get a huge length.
    const int have = std::max(0, std::min(n, int(image.size()) - at));
    if (have > 0)
        std::memcpy(b.data(), image.constData() + at, have);
    return b;
}

// ---- Chunks, progress, reset, revision -----------------------------------------

TEST_F(SorvikUpdateTest, ImagesGoOutInChunksOf64SectorsAtIncreasingOffsets) {
    struct Case {
        int size;
        std::vector<std::pair<int, int>> chunks; // blocks, offset
    };
    // 32768 bytes are exactly 64 sectors, so no empty second chunk may follow. 70000 bytes need
    // 137 sectors, which split into 64, 64 and 9.
    const Case cases[] = {
        {40000, {{64, 0}, {15, 64}}}, // 79 sectors; the last 448 bytes of sector 79 are zero
        {32768, {{64, 0}}},
        {70000, {{64, 0}, {64, 64}, {9, 128}}},
    };
    // The number runs on through all three loops, so each combination gets a drive of its own,
    // with the old firmware and no frames from an earlier case.
    int number = kFirstDrive;
    for (Form form : {Form::Package, Form::Download}) {
        for (Link link : {Link::Ata, Link::Scsi}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << NameOf(form) << ' ' << NameOf(link) << ' ' << c.size);
                records.clear();
                // Marks the codes recorded up to now as seen, so that the comparisons below cover
                // this case alone.
                ignoredCodes = recorder.Codes().size();
                // The last sleep is checked below; without this, one left from an earlier case
                // could pass for it.
                clock.clearSleeps();
                simulated::SimulatedDrive& drive =
                    AddDrive(link, "SV1.10", "1SV12A03", false, number++);
                ClearLog();

                // The present revision SV1.10 does not begin with 1, so the drive takes the
                // image's bytes pairwise swapped: SV2.00XY reads back as VS.200YX.
                const QByteArray image = Image(c.size, "SV2.00XY");
                Run(form, image);

                std::vector<Chunk> want;
                int sent = 0;
                std::vector<std::pair<int, int>> progress;
                // `offset` counts sectors and `sent` counts bytes. Taking the data by `sent`
                // checks that the chunks follow each other in the image without a gap or an
                // overlap.
                for (const auto& [blocks, offset] : c.chunks) {
                    want.push_back({blocks, offset, Slice(image, sent, blocks * 512)});
                    sent += blocks * 512;
                    // The value of a progress code is the sector count reached at the end of the
                    // chunk, so 40000 bytes give 64 and then 79.
                    progress.push_back({StatusFirmwareProgress, offset + blocks});
                }
                EXPECT_EQ(Chunks(drive), want);
                EXPECT_EQ(Resets(drive), 1);
                progress.push_back({StatusFirmwareComplete, 0});
                EXPECT_EQ(CodesAndValues(), progress);
                const QString log = LogText();
                // The lines are joined before the search, so the log must hold them in this order
                // and with nothing between them.
                QString offsets;
                for (const auto& chunk : c.chunks)
                    offsets +=
                        QString("DownloadMicrocode ioctl write offset %1\r\n").arg(chunk.second);
                EXPECT_TRUE(log.contains(offsets)) << log.toStdString();
                const std::vector<uint32_t> sleeps = clock.sleeps();
                // Calling back() on an empty vector is undefined, so the test has to stop here if
                // there was no sleep.
                ASSERT_FALSE(sleeps.empty());
                EXPECT_EQ(sleeps.back(), 2000u) << "the settle wait before IDENTIFY";
                // The drive took the image: SV2.00XY as its IDENTIFY words.
                EXPECT_EQ(ReadBackRevision(drive.driveNumber()), "VS.200YX");
                EXPECT_FALSE(engine->busy);
            }
        }
    }
}

// ---- The expected revision: byte order, trimming, zero bytes -----------------------

TEST_F(SorvikUpdateTest, TheExpectedRevisionFollowsThePresentRevisionsFirstCharacter) {
    struct Case {
        const char* present;  // DriveRecord.firmware before the update
        // The explicit length of 8 keeps zero bytes that would otherwise end the text. Where a
        // digit follows the zero byte the literal is split, because "\00" would be read as a
        // single octal escape.
        QByteArray image;     // image bytes 256-263
        std::string reported; // what the drive reports afterwards
        // The code after the two progress codes. The 40000-byte image always goes out whole here,
        // so only the comparison of revisions decides it.
        int final;
    };
    // If the present revision begins with 1, the image's bytes are expected as they stand;
    // otherwise each pair is swapped, so ABCDEFGH is expected as BADCFEHG. The first five rows try
    // both orders against both rules, and 2.10 shows that it is the character 1 that counts, not
    // just a digit.
    const Case cases[] = {
        {"1.10", "ABCDEFGH", "ABCDEFGH", StatusFirmwareComplete},
        {"1.10", "ABCDEFGH", "BADCFEHG", StatusFirmwareFailed},
        {"SV1.10", "ABCDEFGH", "BADCFEHG", StatusFirmwareComplete},
        {"SV1.10", "ABCDEFGH", "ABCDEFGH", StatusFirmwareFailed},
        {"2.10", "ABCDEFGH", "BADCFEHG", StatusFirmwareComplete},
        // Blanks and the other white space at either end do not count.
        {"1.10", "  2.10  ", "2.10    ", StatusFirmwareComplete},
        {"1.10", "2.10    ", "    2.10", StatusFirmwareComplete},
        {"1.10", "\t2.10\r\n ", "2.10", StatusFirmwareComplete},
        // A zero byte stays a character of the expected revision; the
        // reported one ends before its first zero byte.
        {"1.10", QByteArray("2.10\0\0\0\0", 8), "2.10", StatusFirmwareFailed},
        {"1.10",
         QByteArray("2.1\0"
                    "0AAA",
                    8),
         "2.1", StatusFirmwareFailed},
        // Case counts.
        {"1.10", "abcdefgh", "ABCDEFGH", StatusFirmwareFailed},
        // White space inside is kept.
        {"1.10", "2. 10   ", "2.10", StatusFirmwareFailed},
    };
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.present << " / " << c.image.toStdString() << " / " << c.reported);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, c.present, "1SV12A03", false, number++);
        ReportAfterUpdate(drive, c.reported);
        Run(Form::Package, Image(40000, c.image));
        EXPECT_EQ(Codes(),
                  (std::vector<int>{StatusFirmwareProgress, StatusFirmwareProgress, c.final}));
        // The hook still refers to this case's drive. Cleared here, it cannot change that drive
        // during the next case's waits.
        clock.setOnSleep({});
    }
}

// Without the test's hand on IDENTIFY: the simulated drive takes the image's
// revision as its own, in the order its present revision implies.
TEST_F(SorvikUpdateTest, TheDriveReportsTheImagesRevisionAfterTheUpdate) {
    struct Case {
        const char* present;
        std::string readBack; // IDENTIFY words 23-26 read as an ATA string
    };
    // The read-back matches the order that the expected revision follows in the test above, which
    // is why both updates complete without ReportAfterUpdate.
    const Case cases[] = {{"1.10", "ABCDEFGH"}, {"SV1.10", "BADCFEHG"}};
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        // SCSI and the download form are used here, while the test above goes by ATA and package,
        // so the byte order is checked on both routes.
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Scsi, c.present, "1SV12A03", false, number++);
        Run(Form::Download, Image(40000, "ABCDEFGH"));
        EXPECT_EQ(Codes().back(), StatusFirmwareComplete);
        EXPECT_EQ(ReadBackRevision(drive.driveNumber()), c.readBack);
    }
}

// ---- Short, empty and oversize images ---------------------------------------------

TEST_F(SorvikUpdateTest, ShortAndEmptyPackageImages) {
    struct Case {
        int size;
        std::string reported;
        std::vector<int> codes;
        int chunks;
    };
    // Both 200 and 260 bytes fill up to a single sector, hence one chunk and one progress code
    // before the failure. The empty image has neither, and its only code is the final one.
    const Case cases[] = {
        // Shorter than 264 bytes: zero bytes in the expected revision.
        {200, "SV1.10", {StatusFirmwareProgress, StatusFirmwareFailed}, 1},
        {260, "SV1.10", {StatusFirmwareProgress, StatusFirmwareFailed}, 1},
        // Nothing to send, but the reset goes out; only a blank revision matches.
        {0, "2.10", {StatusFirmwareFailed}, 0},
        {0, "        ", {StatusFirmwareComplete}, 0},
    };
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " '" << c.reported << "'");
        records.clear();
        ignoredCodes = recorder.Codes().size();
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, "SV1.10", "1SV12A03", false, number++);
        ReportAfterUpdate(drive, c.reported);
        // The 260-byte image holds just "SV2." of the revision, so this row covers an image that
        // ends inside the revision field.
        Run(Form::Package, Image(c.size));
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(static_cast<int>(Chunks(drive).size()), c.chunks);
        EXPECT_EQ(Resets(drive), 1);
        clock.setOnSleep({});
    }
}

// Offsets are sent as 16-bit sector counts, which reach up to 65535. 40 MiB are 81920 sectors, so
// the end of such an image could not be addressed.
TEST_F(SorvikUpdateTest, AnImageBeyondTheBlockOffsetsReachIsRefusedBeforeTheDriveIsOpened) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata);
    // Drops the requests that came with adding and listing the drive, so an empty list afterwards
    // means that the update sent none.
    drive.clearRequests();
    // The download claims 40 MiB; low 32 bits of a larger count are the size.
    Wake(Image(40000), int64_t(40) * 1024 * 1024);
    EXPECT_EQ(Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_TRUE(LogText().contains("image of 41943040 bytes is too large"));
}

// A package entry is judged by what its record claims before its data are
// read: gigabytes claimed (and held, in a hole) get the step's own refusal at
// the cost of the directory; a claim the file cannot hold fails as a short
// read, and no part of the image goes out; gigabytes stored for a small image
// cost the image.
TEST_F(SorvikUpdateTest, PackageEntriesAreJudgedByWhatTheirRecordsClaim) {
    struct Case {
        const char* what;
        // The image size that the entry's record claims. The stored size is 0xffffff00 in all the
        // rows, so a row differs only in this claim and in whether the file holds what it says.
        uint32_t payload;
        bool fileHoldsAll;
        std::vector<int> codes;
        QString logLine;
        size_t chunks;
    };
    const Case cases[] = {
        {"gigabytes claimed",
         0xffffff00u,
         true,
         {StatusFirmwareFailed},
         "UpdateFirmware: image of 4294967040 bytes is too large\r\n",
         0},
        {"more stored than the file holds",
         40000,
         false,
         {StatusMicrocodeReadError, StatusFirmwareFailed},
         kPackageEntryError,
         0},
        {"gigabytes stored for a small image",
         40000,
         true,
         {StatusFirmwareProgress, StatusFirmwareProgress, StatusFirmwareComplete},
         "DownloadMicrocode ioctl write offset 64\r\n",
         2},
    };
    const QByteArray image = Image(40000);
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, "SV1.10", "1SV12A03", false, number++);
        ClearLog();
        // Has to be created right before the run, since it counts the reads from here on; building
        // the image earlier stays out of the count.
        const testsupport::ReadCounter reads;
        // Without counts from the kernel the bound below would prove nothing, so the test stops
        // instead of passing.
        ASSERT_TRUE(reads.Counts()) << "the kernel tells no read counts";
        RunPackage(
            [&](const QByteArray& name) {
                return testsupport::claimingPackage(name, image, c.payload, 0xffffff00u,
                                                    c.fileHoldsAll);
            },
            EventFirmwarePackage, [this] { return engine->DownloadFirmware(configText, 0); });
        // The bound holds for all the rows, the successful one included: even there the gigabytes
        // of stored data must not be read.
        EXPECT_LT(reads.Taken(), testsupport::kRefusedUnreadBound);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Chunks(drive).size(), c.chunks);
        EXPECT_TRUE(LogText().contains(c.logLine)) << LogText().toStdString();
    }
}

TEST_F(SorvikUpdateTest, TheImageSizeIsTheLow32BitsOfTheDownloadSize) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata);
    // 2^32 + 40000 leaves 40000 in the low 32 bits, so the update sends the usual two chunks of 64
    // and 15 sectors and does not refuse the size.
    Wake(Image(40000), (int64_t(1) << 32) + 40000);
    EXPECT_EQ(Codes().back(), StatusFirmwareComplete);
    ASSERT_EQ(Chunks(drive).size(), 2u);
}

// ---- Bytes that do not arrive -----------------------------------------------------

TEST_F(SorvikUpdateTest, BytesThatNeverArriveEndTheUpdateAfterSixtySeconds) {
    struct Case {
        int arrived;
        std::vector<std::pair<int, int>> codes;
        size_t chunksSent;
    };
    // 33000 bytes cover the first chunk of 32768 but not the 7232 bytes that the second needs.
    // 1000 bytes do not fill even the first, so nothing is sent.
    const Case cases[] = {
        {33000,
         {{StatusFirmwareProgress, 64}, {StatusMicrocodeReadError, 0}, {StatusFirmwareFailed, 0}},
         1},
        {1000, {{StatusMicrocodeReadError, 0}, {StatusFirmwareFailed, 0}}, 0},
    };
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrived);
        records.clear();
        // The first case logs offset 0, the very line that must be missing in the second, so the
        // log has to start empty.
        ClearLog();
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, "SV1.10", "1SV12A03", false, number++);
        const QByteArray image = Image(40000);
        // The wait's sleeps are counted from the first check on.
        std::vector<uint32_t> sleepsAtGiveUp;
        // Copies the list of sleeps at the moment the read error is reported. The settle wait
        // comes later and would otherwise be among the last twenty.
        recorder.SetHook([&](int code) {
            if (code == StatusMicrocodeReadError)
                sleepsAtGiveUp = clock.sleeps();
        });
        clock.clearSleeps();
        Wake(image.left(c.arrived), 40000);
        // The hook writes to `sleepsAtGiveUp`, which ends with this turn of the loop, so it must
        // not outlive it.
        recorder.SetHook({});
        EXPECT_EQ(CodesAndValues(), c.codes);
        EXPECT_EQ(Chunks(drive).size(), c.chunksSent);
        EXPECT_EQ(Resets(drive), 0);
        // Twenty checks, each followed by 3000 ms: 60 s, then the settle wait.
        ASSERT_GE(sleepsAtGiveUp.size(), 20u);
        // Only the last twenty are compared, because other sleeps may come before the wait. The
        // size check above keeps end() - 20 inside the vector.
        EXPECT_EQ(std::vector<uint32_t>(sleepsAtGiveUp.end() - 20, sleepsAtGiveUp.end()),
                  std::vector<uint32_t>(20, 3000));
        EXPECT_EQ(clock.sleeps().back(), 2000u);
        // `chunksSent` * 64 is the offset of the chunk that is missing: 64 in the first case, 0 in
        // the second.
        EXPECT_FALSE(LogText().contains(
            QString("DownloadMicrocode ioctl write offset %1").arg(c.chunksSent * 64)))
            << "no log line for the chunk that never came";
    }
}

TEST_F(SorvikUpdateTest, BytesArrivingDuringTheWaitAreSent) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata);
    const QByteArray image = Image(40000);
    int waits = 0;
    // `waits` goes up only for 3000 ms sleeps, as the second half of the condition is not
    // evaluated for others. The rest is added in the second wait and starts at byte 33000, exactly
    // where the first part ended.
    clock.setOnSleep([&](uint32_t ms) {
        if (ms == 3000 && ++waits == 2)
            engine->downloadedImage.Append(image.mid(33000));
    });
    Wake(image.left(33000), 40000);
    // Still 2 at the end: the check after the second wait found the bytes, and no further wait
    // followed.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareProgress,
                                         StatusFirmwareComplete}));
    ASSERT_EQ(Chunks(drive).size(), 2u);
    // This chunk spans both arrivals: its first 232 bytes came at the start and the rest during
    // the wait. Comparing its data shows that the two parts were joined without a gap.
    EXPECT_EQ(Chunks(drive)[1].data, Slice(image, 32768, 15 * 512));
}

// ---- Failure paths ----------------------------------------------------------------

TEST_F(SorvikUpdateTest, AFailedOrRefusedChunkEndsTheUpdateWithoutAReset) {
    using simulated::Fault;
    struct Case {
        const char* name;
        Fault::Kind kind;
        bool second; // the second chunk, else the first
        Link link;
        std::vector<std::pair<int, int>> codes;
    };
    // A failed chunk reports its failure first and its progress after that, with the value it
    // would have reached. The last code is the result of the whole update, so the failure code
    // appears twice.
    const std::vector<std::pair<int, int>> second = {{StatusFirmwareProgress, 64},
                                                     {StatusFirmwareFailed, 0},
                                                     {StatusFirmwareProgress, 79},
                                                     {StatusFirmwareFailed, 0}};
    const std::vector<std::pair<int, int>> first = {
        {StatusFirmwareFailed, 0}, {StatusFirmwareProgress, 64}, {StatusFirmwareFailed, 0}};
    const Case cases[] = {
        {"second chunk fails, ATA", Fault::FailRequest, true, Link::Ata, second},
        {"second chunk fails, SCSI", Fault::FailRequest, true, Link::Scsi, second},
        {"second chunk refused, ATA", Fault::ErrorRegister, true, Link::Ata, second},
        {"second chunk refused, SCSI", Fault::ErrorRegister, true, Link::Scsi, second},
        {"first chunk refused, ATA", Fault::ErrorRegister, false, Link::Ata, first},
        {"first chunk fails, SCSI", Fault::FailRequest, false, Link::Scsi, first},
    };
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        clock.clearSleeps();
        simulated::SimulatedDrive& drive = AddDrive(c.link, "SV1.10", "1SV12A03", false, number++);
        simulated::FaultMatch match;
        match.ataCommand = kDownloadMicrocode;
        Fault fault;
        fault.kind = c.kind;
        // The fault hits one request only. If the update wrongly went on, the next chunk or the
        // reset would succeed and show up in the counts below.
        fault.remaining = 1;
        // The match knows the command but not the offset, so to hit the second chunk the fault may
        // be armed only once the first has gone out.
        if (c.second)
            ArmAfterFirst(drive, kDownloadMicrocode, 0x03, match, fault);
        else
            drive.addFault(match, fault);
        Run(Form::Package, Image(40000));
        EXPECT_EQ(CodesAndValues(), c.codes);
        EXPECT_EQ(Chunks(drive).size(), c.second ? 2u : 1u) << "no chunk after the failed one";
        EXPECT_EQ(Resets(drive), 0);
        EXPECT_EQ(clock.sleeps().back(), 2000u);
        // IDENTIFY pads the revision to eight characters with blanks, hence the two after SV1.10.
        EXPECT_EQ(ReadBackRevision(drive.driveNumber()), "SV1.10  ") << "the old firmware stays";
        clock.setOnSleep({});
    }
}

TEST_F(SorvikUpdateTest, AFailedOrRefusedResetFailsTheUpdate) {
    using simulated::Fault;
    for (Fault::Kind kind : {Fault::FailRequest, Fault::ErrorRegister}) {
        SCOPED_TRACE(kind);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        // The fault kind is added to the drive number, so the two rounds use different drives and
        // the fault of one cannot meet the other.
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, "SV1.10", "1SV12A03", false, kFirstDrive + static_cast<int>(kind));
        simulated::FaultMatch match;
        match.ataCommand = kDeviceReset;
        Fault fault;
        fault.kind = kind;
        drive.addFault(match, fault);
        Run(Form::Download, Image(40000));
        // Unlike a failed chunk, a failed reset has no failure code of its own between the others:
        // both chunks report progress and a single failure ends the update.
        EXPECT_EQ(CodesAndValues(), (std::vector<std::pair<int, int>>{{StatusFirmwareProgress, 64},
                                                                      {StatusFirmwareProgress, 79},
                                                                      {StatusFirmwareFailed, 0}}));
        // The failed reset is counted as sent, and it is not tried again.
        EXPECT_EQ(Resets(drive), 1);
    }
}

// The reset is judged only by whether its request went through: a drive
// answers it with its signature (Error 01h, ERR clear), and one without the
// PACKET feature set may abort it while it activates the new firmware. The
// revision read afterwards decides, and here it is the image's.
TEST_F(SorvikUpdateTest, TheResetsAnswerDoesNotDecideTheUpdate) {
    struct Case {
        Link link;
        const char* resetAnswer; // the drive's device_reset: "" signature, "aborts"
    };
    const Case cases[] = {
        {Link::Ata, ""}, {Link::Ata, "aborts"}, {Link::Scsi, ""}, {Link::Scsi, "aborts"}};
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.link)) + " reset " + c.resetAnswer);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        // The present revision begins with 1 here, so the drive takes the image's bytes unswapped
        // and reads back SV2.00XY.
        simulated::SimulatedDrive& drive =
            AddDrive(c.link, "1.10", "1SV12A03", false, number++, c.resetAnswer);
        Run(Form::Download, Image(40000, "SV2.00XY"));
        EXPECT_EQ(CodesAndValues(),
                  (std::vector<std::pair<int, int>>{{StatusFirmwareProgress, 64},
                                                    {StatusFirmwareProgress, 79},
                                                    {StatusFirmwareComplete, 0}}));
        EXPECT_EQ(Resets(drive), 1);
        EXPECT_EQ(ReadBackRevision(drive.driveNumber()), "SV2.00XY");
    }
}

TEST_F(SorvikUpdateTest, PathsThatEndBeforeAnyChunk) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<int> codes;
        const char* logLine;
    };
    // The functions look up records.back() when they are called, not when the table is built, as
    // the listing is still empty at this point. Drive number 9 does not exist in this test, which
    // adds numbers 1 to 3, so opening its path fails.
    const Case cases[] = {
        {"drive not opened",
         [this] {
             records.back().path = PathOf(9);
             Publish(records);
         },
         {StatusDriveOpenFailed, StatusFirmwareFailed},
         nullptr},
        {"transport neither SCSI nor ATA",
         [this] {
             records.back().transport = TransportUnknown;
             Publish(records);
         },
         {StatusFirmwareFailed},
         nullptr},
        {"unlock fails",
         [this] {
             // Matched by command and feature together, so that only the request of the unlock
             // fails and the drive can still be opened and identified before it.
             simulated::FaultMatch match;
             match.ataCommand = 0xB0;
             match.ataFeature = 0xD6;
             simulated::Fault fault;
             fault.remaining = 1;
             backend.drive(records.back().driveNumber)->addFault(match, fault);
         },
         {StatusFirmwareFailed},
         "ERROR: DiagUnlock failed\r\n"},
    };
    int number = kFirstDrive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        ignoredCodes = recorder.Codes().size();
        simulated::SimulatedDrive& drive =
            AddDrive(Link::Ata, "SV1.10", "1SV12A03", false, number++);
        // Must stand between AddDrive and Run: it changes the record just added, and the engine
        // has to get the changed listing before the update starts.
        c.arrange();
        Run(Form::Package, Image(40000));
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_TRUE(Chunks(drive).empty());
        EXPECT_EQ(Resets(drive), 0);
        // Null means that the case expects no particular log line.
        if (c.logLine) {
            EXPECT_TRUE(LogText().contains(c.logLine));
        }
        EXPECT_FALSE(engine->busy);
    }
}

TEST_F(SorvikUpdateTest, AMissingPackageEntryFailsWithTheReadersCode) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata);
    const QString path = dir.filePath("other.pkg");
    // The package itself is sound and holds a good image, but under a name that the update does
    // not look for. So the read error comes from the lookup and not from a damaged file.
    ASSERT_TRUE(testsupport::PackageWriter().add("another entry", Image(40000)).write(path));
    RunPackageFile(path, EventFirmwarePackage,
                   [this] { return engine->DownloadFirmware(configText, 0); });
    EXPECT_EQ(Codes(), (std::vector<int>{StatusMicrocodeReadError, StatusFirmwareFailed}));
    EXPECT_TRUE(drive.requests().empty());
}

// ---- The boot drive ---------------------------------------------------------------

TEST_F(SorvikUpdateTest, TheBootDriveRule) {
    struct Case {
        const char* configId;
        bool boot;
        bool updated;
    };
    // As the rows show, a boot drive is updated only when the config id has '2' as its second
    // character and does not begin with '2'. "22SV0001" meets the first condition but not the
    // second and is refused.
    const Case cases[] = {
        {"12SV0001", true, true},  // '2' second, not first: updated
        {"22SV0001", true, false}, // begins with 2
        {"21SV0001", true, false}, // begins with 2
        {"11SV0001", true, false}, // second character not 2
        {"1", true, false},        // no second character
        {"21SV0001", false, true}, // not the boot drive: never refused
        {"11SV0001", false, true},
    };
    const Message refusal{"KYT Technology Ruvadur",
                          "Firmware update is not supported on primary drive."};
    int number = kFirstDrive;
    for (Form form : {Form::Package, Form::Download}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << NameOf(form) << ' ' << c.configId << ' ' << c.boot);
            records.clear();
            messages.clear();
            ignoredCodes = recorder.Codes().size();
            simulated::SimulatedDrive& drive =
                AddDrive(Link::Ata, "2.10", c.configId, c.boot, number++);
            // Listing the drive may already have sent requests; they are dropped so that the check
            // for a refused drive sees the update's own.
            drive.clearRequests();
            Run(form, Image(40000));
            if (c.updated) {
                EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareProgress, StatusFirmwareProgress,
                                                     StatusFirmwareComplete}));
                EXPECT_TRUE(messages.empty());
            } else {
                // The failure code comes twice, once with the refusal message and once as the
                // result of the step.
                EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareFailed, StatusFirmwareFailed}));
                EXPECT_EQ(messages, std::vector<Message>{refusal});
                EXPECT_TRUE(drive.requests().empty()) << "a refused drive is not even opened";
            }
        }
    }
}

TEST_F(SorvikUpdateTest, ARefusedBootDriveStillReadsThePackageEntry) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata, "2.10", "21SV0001", true);
    // The file does not exist, so a read error shows that the step tried to read it. The error
    // stands between the two failure codes, which puts the refusal before the read and the final
    // result after it.
    RunPackageFile(dir.filePath("missing.pkg"), EventFirmwarePackage,
                   [this] { return engine->DownloadFirmware(configText, 0); });
    EXPECT_EQ(Codes(), (std::vector<int>{StatusFirmwareFailed, StatusMicrocodeReadError,
                                         StatusFirmwareFailed}));
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_TRUE(LogText().contains("Error in opening package file"));
}

// ---- Identity -----------------------------------------------------------------------

TEST_F(SorvikUpdateTest, ADriveThatChangedSinceTheRequestGetsNothing) {
    simulated::SimulatedDrive& drive = AddDrive(Link::Ata);
    const QByteArray image = Image(40000);
    const QString path = dir.filePath("update.pkg");
    ASSERT_TRUE(testsupport::PackageWriter().add(configText.toLatin1(), image).write(path));
    // A rescan between the request and the step lists another drive at index 0.
    recorder.SetHook({});
    engine->testMode = true;
    pickerAnswer = path;
    AnswerNextFolderDialog(QString("local"));
    // Only the serial differs. Path, model and firmware stay the same, so the change can be
    // noticed by the serial alone.
    DriveRecord other = records.back();
    other.serial = "OTHER";
    // Publishing from inside the picker puts the change at the right moment: the request has been
    // made for the old drive, and the step has not yet used the listing. Path and record are
    // captured by value, so the function does not depend on the test's locals.
    engine->SetPackageFilePicker([this, path, other](const QString&, const QString&) {
        Publish({other});
        return path;
    });
    // The request itself is accepted with 0; the change is noticed later, in the step, so the
    // codes may be read only after the step has ended.
    ASSERT_EQ(engine->DownloadFirmware(configText, 0), 0);
    ASSERT_TRUE(recorder.WaitForStep(EventFirmwarePackage));
    EXPECT_EQ(Codes(), std::vector<int>{StatusFirmwareFailed});
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_TRUE(LogText().contains("UpdateFirmwareFromPackage Failed: drive changed"));
}

} // namespace
