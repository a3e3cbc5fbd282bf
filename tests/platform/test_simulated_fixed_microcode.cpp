// Firmware downloads on the simulated drives: an image sent in segments
// (Zentria platform) or at block offsets (Sorvik platform) is reassembled by
// the drive and its revision becomes the drive's own after DEVICE RESET; the
// pieces a drive cannot take are aborted.
#include "test_simulated_fixed_fixture.h"
#include "test_simulated_sct_fixture.h"

namespace {

using namespace simtest;
using simulated::IdentifyBuilder;

constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kStatusFailed = 0x41; // DRDY | ERR: aborted
constexpr uint8_t kZentriaDevice = 0x40;
constexpr size_t kSegmentBlocks = 256;

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A Zentria-platform image: the image header, a device header at 100h with
// the version text "1.13", and a header checksum over the whole image (the
// drive refuses an image whose checksum does not hold).
Bytes zentriaImage(size_t bytes) {
    Bytes b = patternImage(bytes);
    put32(b, 0, 0x704C37DF);
    put32(b, 12, 0x100);
    put32(b, 28, static_cast<uint32_t>(bytes));
    put32(b, 0x100, 0xE0030CC2);
    const char version[4] = {'1', '.', '1', '3'};
    std::memcpy(b.data() + 0x100 + 32, version, 4);
    b[32] = b[33] = 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; ++i)
        sum += i % 2 == 0 ? b[i] : uint32_t(b[i]) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum += sum >> 16;
    b[32] = static_cast<uint8_t>(~sum);
    b[33] = static_cast<uint8_t>(~sum >> 8);
    return b;
}

simulated::DriveDescription zentriaDrive(int n) {
    simulated::DriveDescription d = sampleDrive(n);
    d.identify = IdentifyBuilder()
                     .model("KYT HX960 SSD")
                     .serial("KYT96H0620000718")
                     .firmware("SE1.03")
                     .sectors(234441648)
                     .build();
    d.extra["platform"] = "hx";
    return d;
}

enum class Form { AtaDirect, AtaEx, Scsi };

// The subcommand of a segment, by its place (as the program chooses it).
uint8_t subcommand(Form form, bool special, int index, int count) {
    const bool ataSpecial = special && form != Form::Scsi;
    if (index == 0)
        return count == 1 && ataSpecial ? 0xF3 : 0xF1;
    if (index == count - 1)
        return ataSpecial ? 0xF2 : 0xF3;
    return ataSpecial ? 0xF0 : 0x03;
}

Outcome sendPiece(HANDLE h, Form form, const TaskFile& t, Bytes data) {
    switch (form) {
    case Form::AtaDirect:
        return sendDirect(h, t, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT, data, 20);
    case Form::AtaEx:
        return sendAtaOut(h, t, data);
    case Form::Scsi:
        break;
    }
    return sendScsi(h, sat16(kPioOutByte1, kPioOutByte2, t), SCSI_IOCTL_DATA_OUT, data);
}

bool accepted(Form form, const Outcome& o) {
    if (!o.answer.ok)
        return false;
    // ATA: ERR clear in Status; Error means something only with ERR set (a
    // reset answers with its diagnostic code 01h there).
    return form == Form::Scsi ? o.scsiStatus == SCSISTAT_GOOD : (o.status & 0x01) == 0;
}

Outcome reset(HANDLE h, Form form) {
    const TaskFile t{0, 0, 0, 0, 0, 0, kDeviceReset};
    if (form == Form::Scsi)
        return sendScsi(h, sat16(kPioOutByte1, kPioOutByte2, t), SCSI_IOCTL_DATA_OUT, {});
    return sendAtaOut(h, t, {});
}

// ---------------------------------------------------------------------------
// DEVICE RESET answers with the drive's signature, as a real drive does.

TEST_F(SimulatedTest, ResetAnswersWithTheSignature) {
    // Error 01h (diagnostic code: no error), count 01h, LBA 01h 00h 00h,
    // device 00h, Status 50h: ERR clear.
    const Bytes signature = {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x50};
    backend.addDrive(vendorDrive(0));
    HANDLE h = openDrive(0);
    // Registers sent that a plain echo would hand back.
    ATA_PASS_THROUGH_EX header = ataHeader({0, 0x22, 0x33, 0x44, 0x55, 0xA0, kDeviceReset}, 0, 0);
    Bytes frame(sizeof header);
    std::memcpy(frame.data(), &header, sizeof header);
    ASSERT_TRUE(control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), 40, frame.data(), 40).ok);
    EXPECT_EQ(slice(frame, 32, 7), signature);

    // Through SAT the request is GOOD: the signature is no refusal.
    const Outcome scsi = reset(h, Form::Scsi);
    ASSERT_TRUE(scsi.answer.ok);
    EXPECT_EQ(scsi.scsiStatus, SCSISTAT_GOOD);
}

TEST_F(SimulatedTest, ADriveThatAbortsTheResetStillActivatesTheImage) {
    simulated::DriveDescription d = zentriaDrive(0);
    d.extra["device_reset"] = "aborts";
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    ASSERT_TRUE(
        accepted(Form::AtaEx, sendAtaOut(h, {0xF1, 8, 0, 0, 0, 0x40, 0x92}, zentriaImage(4096))));
    const Outcome o = reset(h, Form::AtaEx);
    ASSERT_TRUE(o.answer.ok);
    EXPECT_EQ(o.error, kAbort);
    EXPECT_EQ(o.status, kStatusFailed);
    EXPECT_EQ(firmwareOf(identifyOf(h)), "SE1.13  ") << "the new firmware is active";
    const Outcome scsi = reset(h, Form::Scsi);
    ASSERT_TRUE(scsi.answer.ok);
    EXPECT_EQ(scsi.scsiStatus, SCSISTAT_CHECK_CONDITION);
}

// ---------------------------------------------------------------------------
// Zentria platform: segments of up to 256 blocks.

struct SegmentCase {
    const char* label;
    Form form;
    bool special;
    size_t imageBytes;
    int segments;
};

void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << c.label;
}

const SegmentCase kSegmentCases[] = {
    {"direct, one segment", Form::AtaDirect, false, 100000, 1},
    {"direct special, one segment", Form::AtaDirect, true, 512, 1},
    {"direct, two segments", Form::AtaDirect, false, 200000, 2},
    {"direct special, three segments", Form::AtaDirect, true, 307200, 3},
    {"ATA frame, three segments", Form::AtaEx, false, 300000, 3},
    {"SCSI, one segment", Form::Scsi, false, 100000, 1},
    {"SCSI special, three segments", Form::Scsi, true, 307200, 3},
};

class ZentriaSegmentsTest : public SimulatedTest,
                            public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(ZentriaSegmentsTest, ImageBecomesTheFirmwareAfterReset) {
    const SegmentCase& c = GetParam();
    simulated::SimulatedDrive& drive = backend.addDrive(zentriaDrive(0));
    HANDLE h = openDrive(0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const Bytes image = zentriaImage(c.imageBytes);
    const size_t sectors = (image.size() + 511) / 512;
    const int count = static_cast<int>((sectors + kSegmentBlocks - 1) / kSegmentBlocks);
    ASSERT_EQ(count, c.segments);

    for (int i = 0; i < count; ++i) {
        const size_t first = i * kSegmentBlocks;
        const size_t blocks = std::min(kSegmentBlocks, sectors - first);
        Bytes data(blocks * 512, 0);
        const size_t from = first * 512;
        std::copy(image.begin() + from, image.begin() + std::min(image.size(), from + data.size()),
                  data.begin());
        const TaskFile t{subcommand(c.form, c.special, i, count),
                         static_cast<uint8_t>(blocks & 0xFF),
                         static_cast<uint8_t>(blocks >> 8),
                         0,
                         static_cast<uint8_t>(i),
                         c.form == Form::Scsi ? uint8_t(0) : kZentriaDevice,
                         kDownloadMicrocode};
        const Outcome piece = sendPiece(h, c.form, t, data);
        ASSERT_TRUE(accepted(c.form, piece)) << "segment " << i;
        EXPECT_EQ(piece.transferred, data.size()) << "every form reports the whole segment";
    }
    EXPECT_EQ(firmwareOf(identifyOf(h)), "SE1.03  ") << "nothing changes before the reset";

    ASSERT_TRUE(accepted(c.form, reset(h, c.form)));
    const Bytes identify = identifyOf(h);
    EXPECT_EQ(firmwareOf(identify), "SE1.13  ");
    EXPECT_TRUE(checksumHolds(identify));
    EXPECT_EQ(firmwareOf(sectorBytes(drive.description().identify)), "SE1.13  ");
}

INSTANTIATE_TEST_SUITE_P(Zentria, ZentriaSegmentsTest, ::testing::ValuesIn(kSegmentCases));

// ---------------------------------------------------------------------------
// What a drive does not take.

enum class Kind { Foreign, Zentria, SorvikLocked };

struct RefusalCase {
    const char* label;
    Kind kind;
    TaskFile taskFile;
    size_t sectors;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

const RefusalCase kRefusals[] = {
    {"another maker's drive, offsets", Kind::Foreign, {0x03, 1, 0, 0, 0, 0, 0x92}, 1},
    {"another maker's drive, first segment", Kind::Foreign, {0xF1, 1, 0, 0, 0, 0, 0x92}, 1},
    {"another maker's drive, reset", Kind::Foreign, {0, 0, 0, 0, 0, 0, kDeviceReset}, 0},
    {"locked Sorvik drive, offsets", Kind::SorvikLocked, {0x03, 1, 0, 0, 0, 0, 0x92}, 1},
    {"middle segment at the start", Kind::Zentria, {0xF0, 1, 0, 0, 0, 0x40, 0x92}, 1},
    {"last special segment at the start", Kind::Zentria, {0xF2, 1, 0, 0, 0, 0x40, 0x92}, 1},
    {"first segment elsewhere", Kind::Zentria, {0xF1, 1, 0, 0, 1, 0x40, 0x92}, 1},
    {"a hole before the piece", Kind::Zentria, {0x03, 1, 0, 64, 0, 0, 0x92}, 1},
    {"count says two, one sector sent", Kind::Zentria, {0x03, 2, 0, 0, 0, 0, 0x92}, 1},
    {"no data", Kind::Zentria, {0xF1, 1, 0, 0, 0, 0x40, 0x92}, 0},
    {"unknown subcommand", Kind::Zentria, {0x07, 1, 0, 0, 0, 0, 0x92}, 1},
};

class MicrocodeRefusalTest : public SimulatedTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MicrocodeRefusalTest, Aborted) {
    const RefusalCase& c = GetParam();
    simulated::DriveDescription d = sampleDrive(0);
    if (c.kind == Kind::Zentria)
        d = zentriaDrive(0);
    else if (c.kind == Kind::SorvikLocked)
        d = vendorDrive(0);
    simulated::SimulatedDrive& drive = backend.addDrive(d);
    HANDLE h = openDrive(0);
    const Outcome o = sendAtaOut(h, c.taskFile, Bytes(c.sectors * 512, 0x3C));
    ASSERT_TRUE(o.answer.ok);
    EXPECT_EQ(o.error, kAbort);
    EXPECT_EQ(o.status, kStatusFailed);
    EXPECT_EQ(o.transferred, 0u);
    // Nothing was taken: a reset (where the drive knows it) keeps the firmware.
    const std::string before = firmwareOf(identifyOf(h));
    reset(h, Form::AtaEx);
    EXPECT_EQ(firmwareOf(identifyOf(h)), before);
    EXPECT_EQ(drive.description().identify, d.identify);
}

INSTANTIATE_TEST_SUITE_P(Microcode, MicrocodeRefusalTest, ::testing::ValuesIn(kRefusals));

TEST_F(SimulatedTest, ZentriaImageWithoutItsHeadersLeavesTheFirmware) {
    backend.addDrive(zentriaDrive(0));
    HANDLE h = openDrive(0);
    Bytes image = zentriaImage(4096);
    image[0x100] = 0; // the device header's magic is gone
    ASSERT_EQ(sendAtaOut(h, {0xF1, 8, 0, 0, 0, 0x40, 0x92}, image).error, 0);
    ASSERT_TRUE(accepted(Form::AtaEx, reset(h, Form::AtaEx)));
    EXPECT_EQ(firmwareOf(identifyOf(h)), "SE1.03  ");
}

TEST_F(SimulatedTest, PieceAtTheStartDropsTheEarlierImage) {
    backend.addDrive(zentriaDrive(0));
    HANDLE h = openDrive(0);
    // A first try that stopped after its first segment: its device header
    // (version 9.99) lies at 8000h.
    Bytes stale = zentriaImage(256 * 512);
    put32(stale, 12, 0x8000);
    put32(stale, 0x8000, 0xE0030CC2);
    std::memcpy(stale.data() + 0x8000 + 32, "9.99", 4);
    ASSERT_EQ(sendAtaOut(h, {0xF1, 0, 1, 0, 0, 0x40, 0x92}, stale).error, 0);
    // A new image of two sectors that names the same place: only what is
    // left of the first try would give it a device header there.
    Bytes image = zentriaImage(512 * 2);
    put32(image, 12, 0x8000);
    ASSERT_EQ(sendAtaOut(h, {0xF1, 2, 0, 0, 0, 0x40, 0x92}, image).error, 0);
    ASSERT_TRUE(accepted(Form::AtaEx, reset(h, Form::AtaEx)));
    EXPECT_EQ(firmwareOf(identifyOf(h)), "SE1.03  ") << "the new image carries no revision";
}

// ---------------------------------------------------------------------------
// Sorvik platform: 64-block chunks at block offsets, after the unlock.

struct OffsetCase {
    const char* label;
    Form form;
    const char* present; // the drive's revision before the update
    const char* expected;
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.label;
}

// Image bytes 256-263 hold ABCDEFGH: a drive whose revision begins with '1'
// reads them in order, every other one with each pair exchanged.
const OffsetCase kOffsetCases[] = {
    {"ATA, revision 1...", Form::AtaEx, "1SV0.90", "ABCDEFGH"},
    {"ATA, other revision", Form::AtaEx, "SV1.10", "BADCFEHG"},
    {"SCSI, revision 1...", Form::Scsi, "1SV0.90", "ABCDEFGH"},
    {"SCSI, other revision", Form::Scsi, "SV1.10", "BADCFEHG"},
};

class SorvikOffsetsTest : public SimulatedSct, public ::testing::WithParamInterface<OffsetCase> {
protected:
    void SetUp() override {
        SimulatedTest::SetUp();
        simulated::DriveDescription d = vendorDrive(0);
        d.identify = IdentifyBuilder()
                         .model("KYT SV120 SSD")
                         .serial("KYT12A0316000154")
                         .firmware(GetParam().present)
                         .sectors(234441648)
                         .build();
        addAndOpen(d);
    }
};

TEST_P(SorvikOffsetsTest, ChunksAtOffsetsBecomeTheFirmwareAfterReset) {
    const OffsetCase& c = GetParam();
    Bytes image = patternImage(40000); // 79 sectors: 64 at offset 0, 15 at offset 64
    const char revision[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    std::memcpy(image.data() + 256, revision, 8);
    unlock();

    const struct {
        size_t offset;
        size_t blocks;
    } chunks[] = {{0, 64}, {64, 15}};
    for (const auto& chunk : chunks) {
        Bytes data(chunk.blocks * 512, 0);
        const size_t from = chunk.offset * 512;
        std::copy(image.begin() + from, image.begin() + std::min(image.size(), from + data.size()),
                  data.begin());
        const TaskFile t{0x03,
                         static_cast<uint8_t>(chunk.blocks & 0xFF),
                         static_cast<uint8_t>(chunk.blocks >> 8),
                         static_cast<uint8_t>(chunk.offset & 0xFF),
                         static_cast<uint8_t>(chunk.offset >> 8),
                         0,
                         kDownloadMicrocode};
        ASSERT_TRUE(accepted(c.form, sendPiece(h, c.form, t, data))) << "offset " << chunk.offset;
    }
    ASSERT_TRUE(accepted(c.form, reset(h, c.form)));
    const Bytes identify = identifyOf(h);
    EXPECT_EQ(firmwareOf(identify), c.expected);
    EXPECT_TRUE(checksumHolds(identify));
    EXPECT_FALSE(drive->vendorUnlocked()) << "the reset locks the vendor functions again";
}

INSTANTIATE_TEST_SUITE_P(Sorvik, SorvikOffsetsTest, ::testing::ValuesIn(kOffsetCases));

TEST_F(SimulatedSct, SorvikDriveRefusesTheSegmentSubcommandsEvenUnlocked) {
    unlock();
    const Outcome o = sendAtaOut(h, {0xF1, 1, 0, 0, 0, 0x40, 0x92}, Bytes(512, 1));
    EXPECT_EQ(o.error, kAbort);
    EXPECT_TRUE(drive->vendorUnlocked()) << "a refused command leaves the unlock";
}

TEST_F(SimulatedSct, ResetEndsTheUnlockWithoutAnImage) {
    unlock();
    ASSERT_TRUE(accepted(Form::AtaEx, reset(h, Form::AtaEx)));
    EXPECT_FALSE(drive->vendorUnlocked());
    const Outcome o = sendAtaOut(h, {0x03, 1, 0, 0, 0, 0, 0x92}, Bytes(512, 1));
    EXPECT_EQ(o.error, kAbort) << "the download needs a new unlock";
}

} // namespace
