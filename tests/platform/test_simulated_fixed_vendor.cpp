// The vendor reads and the BIOS, WRITE BUFFER, INQUIRY and security-erase
// commands of the simulated drives, in the frames the program sends them.
#include "test_simulated_fixed_fixture.h"

namespace {

using namespace simtest;

// ABRT, bit 2 of the ATA error register, which a drive sets when it refuses a command.
constexpr uint8_t kAbort = 0x04;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Vendor revision read: FEh, features 04h.

enum class ReadForm { AtaDirectCount0, ScsiCount1 };

struct RevisionCase {
    const char* label;
    ReadForm form;
    const char* revision; // null: the drive has none
};

void PrintTo(const RevisionCase& c, std::ostream* os) {
    *os << c.label;
}

const RevisionCase kRevisionCases[] = {
    {"ATA direct, count 0", ReadForm::AtaDirectCount0, "E1642A07"},
    {"SCSI, count 1", ReadForm::ScsiCount1, "E1642A07"},
    {"short revision", ReadForm::ScsiCount1, "E16"},
    {"ATA, no revision", ReadForm::AtaDirectCount0, nullptr},
    {"SCSI, no revision", ReadForm::ScsiCount1, nullptr},
};

class VendorRevisionTest : public SimulatedTest,
                           public ::testing::WithParamInterface<RevisionCase> {};

// The direct form leaves the count register at 0 and gives its length only through the buffer,
// while the SCSI form has count 1; the answer must be the same. A refusal shows in the error
// register on one path and in the SCSI status on the other, and refused brings the two together.
TEST_P(VendorRevisionTest, FirstEightBytesOfTheSector) {
    const RevisionCase& c = GetParam();
    simulated::DriveDescription d = sampleDrive(0);
    if (c.revision)
        d.extra["zentria_revision"] = c.revision;
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    Outcome o;
    bool refused = false;
    if (c.form == ReadForm::AtaDirectCount0) {
        // Filled with EEh so that the zeros expected after the revision have to come from the
        // drive and not from a fresh buffer.
        Bytes sector(512, 0xEE);
        o = sendDirect(h, {0x04, 0, 0, 0, 0, 0, 0xFE}, ATA_FLAGS_DATA_IN, sector, 50);
        refused = o.error == kAbort;
    } else {
        o = sendScsi(h, sat16(kPioInByte1, kPioInByte2, {0x04, 1, 0, 0, 0, 0, 0xFE}),
                     SCSI_IOCTL_DATA_IN, {}, 512);
        refused = o.scsiStatus == SCSISTAT_CHECK_CONDITION;
    }
    // The call is expected to succeed even for a refused command, since a refusal is also an
    // answer from the drive.
    ASSERT_TRUE(o.answer.ok);
    if (!c.revision) {
        EXPECT_TRUE(refused) << "a drive without the vendor read aborts it";
        return;
    }
    ASSERT_FALSE(refused);
    // The revision is followed by zeros to the end of the sector: "E16" gives 45h 31h 36h and then
    // 509 zero bytes.
    Bytes expected(512, 0);
    std::copy_n(c.revision, std::strlen(c.revision), expected.begin());
    EXPECT_EQ(o.data, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixed, VendorRevisionTest, ::testing::ValuesIn(kRevisionCases));

// ---------------------------------------------------------------------------
// BIOS identity read and BIOS download: B0h/D6h, LBA low AAh.

const Bytes kBiosIdCdb = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00,
                          0xAA, 0x00, 0xE1, 0x00, 0x00, 0x00, 0xB0, 0x00};
// Same command and LBA low as the read; LBA mid, byte 10, picks the function: E1h reads the
// identity, 98h downloads. The count B8h is 184 sectors, 184 * 512 = 94208 bytes, which is why the
// images below have that size.
const Bytes kBiosDownloadCdb = {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0xB8, 0x00,
                                0xAA, 0x00, 0x98, 0x00, 0x00, 0xE0, 0xB0, 0x00};

class BiosTest : public SimulatedTest {
protected:
    // Null leaves a key out of the description. With both null the drive must refuse the BIOS
    // commands, although "platform" is still set, so that key is not enough by itself.
    HANDLE addBiosDrive(const char* version, const char* id) {
        simulated::DriveDescription d = sampleDrive(0);
        d.extra["platform"] = "hx";
        if (version)
            d.extra["bios_version"] = version;
        if (id)
            d.extra["bios_id"] = id;
        backend.addDrive(d);
        return openDrive(0);
    }
    // The program's form: the data-out block, with DataIn set to read.
    Outcome readIdentity(HANDLE h) { return sendScsi(h, kBiosIdCdb, SCSI_IOCTL_DATA_IN, {}, 512); }
};

TEST_F(BiosTest, IdentityReadWithTheDataOutBlockReturnsTheSector) {
    HANDLE h = addBiosDrive("1.0.3", "1021");
    const Outcome o = readIdentity(h);
    ASSERT_TRUE(o.answer.ok);
    ASSERT_EQ(o.scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(o.transferred, 512u) << "the frame's direction and length are followed";
    // The version loses its dots and the ID follows after one: "1.0.3" and "1021" become
    // "103.1021", eight characters in bytes 4 to 11. Bytes 12 to 511, 500 in all, must be zero.
    EXPECT_EQ(slice(o.data, 4, 8), text("103.1021"));
    EXPECT_EQ(slice(o.data, 12, 500), Bytes(500, 0));
}

TEST_F(BiosTest, ErasedBiosReadsFF) {
    HANDLE h = addBiosDrive("", nullptr);
    const Outcome o = readIdentity(h);
    ASSERT_EQ(o.scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(slice(o.data, 4, 8), Bytes(8, 0xFF));
}

TEST_F(BiosTest, WholeIdentitySectorFromTheDescription) {
    simulated::DriveDescription d = sampleDrive(0);
    const simulated::Sector sector = patternSector(0x31);
    // Built from iterators because the sector holds zero bytes, the first at offset 69, where 49 +
    // 3 * 69 = 256 wraps to 0; a C string would end there. No "platform" key is set, so this entry
    // alone has to make the drive answer.
    d.extra["bios_id.bin"] = std::string(sector.begin(), sector.end());
    backend.addDrive(d);
    const Outcome o = readIdentity(openDrive(0));
    ASSERT_EQ(o.scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(o.data, sectorBytes(sector));
}

TEST_F(BiosTest, DriveWithoutBiosRefusesBoth) {
    HANDLE h = addBiosDrive(nullptr, nullptr);
    EXPECT_EQ(readIdentity(h).scsiStatus, SCSISTAT_CHECK_CONDITION);
    // The image has the full 94208 bytes the count register asks for, so its length gives the
    // drive no reason to refuse.
    EXPECT_EQ(sendScsi(h, kBiosDownloadCdb, SCSI_IOCTL_DATA_OUT, Bytes(94208, 0)).scsiStatus,
              SCSISTAT_CHECK_CONDITION);
}

TEST_F(BiosTest, OtherRegistersAreAborted) {
    HANDLE h = addBiosDrive("1.0.3", "1021");
    Bytes cdb = kBiosIdCdb;
    cdb[10] = 0xE2; // LBA mid names no function
    EXPECT_EQ(sendScsi(h, cdb, SCSI_IOCTL_DATA_IN, {}, 512).scsiStatus, SCSISTAT_CHECK_CONDITION);
}

// The download takes the version numbers (bytes 6, 8, 10) and the BIOS ID
// (bytes 35, 34) of the image, as the program reads them.
TEST_F(BiosTest, DownloadChangesTheReportedVersion) {
    HANDLE h = addBiosDrive("1.0.3", "1021");
    Bytes image(94208, 0);
    image[6] = 0x01;
    image[8] = 0x00;
    image[10] = 0x0A;
    image[35] = 0x10;
    image[34] = 0x21;
    const Outcome sent = sendScsi(h, kBiosDownloadCdb, SCSI_IOCTL_DATA_OUT, image);
    ASSERT_TRUE(sent.answer.ok);
    ASSERT_EQ(sent.scsiStatus, SCSISTAT_GOOD);
    // Each version byte prints as one lower-case hex digit, 01h 00h 0Ah as "10a", and the ID bytes
    // as two each, byte 35 first. The ID equals the old one, so the version is what changes here.
    EXPECT_EQ(slice(readIdentity(h).data, 4, 8), text("10a.1021"));
}

TEST_F(BiosTest, DownloadAsAnAtaCommandToo) {
    HANDLE h = addBiosDrive("1.0.3", "1021");
    Bytes image(184 * 512, 0);
    image[6] = 2;
    image[35] = 0x10;
    image[34] = 0x05;
    // The values follow the order of TaskFile, from features D6h to command B0h. Count B8h and
    // image length agree, 184 sectors. This time the ID changes too, from 1021 to 1005.
    ASSERT_EQ(sendAtaOut(h, {0xD6, 0xB8, 0xAA, 0x98, 0x00, 0xE0, 0xB0}, image).error, 0);
    EXPECT_EQ(slice(readIdentity(h).data, 4, 8), text("200.1005"));
}

// ---------------------------------------------------------------------------
// WRITE BUFFER, mode 07h: the BIOS of the MERIN and DUVEK3 families.

const Bytes kWriteBufferCdb = {0x3B, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x7C, 0x20, 0x00};
// Byte 4 is the allocation length, 3Ch = 60 bytes: the 36 of standard data and 24 after them,
// enough to reach bytes 45 to 47 that the version check looks at.
const Bytes kInquiryCdb = {0x12, 0x00, 0x00, 0x00, 0x3C, 0x00};

TEST_F(SimulatedTest, WriteBufferImageVersionShowsInInquiry) {
    simulated::DriveDescription d = sampleDrive(0);
    d.extra["platform"] = "hx";
    d.extra["inquiry_vendor_specific"] = "MERIN BIOS 102";
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    // Vendor-specific data starts at byte 36, so byte 45 is index 9 of "MERIN BIOS 102", which
    // gives "S 1" before the download.
    EXPECT_EQ(slice(sendScsi(h, kInquiryCdb, SCSI_IOCTL_DATA_IN, {}, 512).data, 45, 3),
              text("S 1"));
    // The block's length, 03h 7Ch 20h, is 228384 bytes; the frame carries 5000 and is still
    // accepted. Image bytes 9 to 11 then show at INQUIRY bytes 36 + 9 to 36 + 11, the place where
    // "S 1" stood.
    Bytes image = patternImage(5000); // shorter than the length in the block
    image[9] = '2';
    image[10] = '0';
    image[11] = '5';
    const Outcome o = sendScsi(h, kWriteBufferCdb, SCSI_IOCTL_DATA_OUT, image);
    ASSERT_TRUE(o.answer.ok);
    EXPECT_EQ(o.scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(slice(sendScsi(h, kInquiryCdb, SCSI_IOCTL_DATA_IN, {}, 512).data, 45, 3),
              text("205"));
}

struct WriteBufferRefusal {
    const char* label;
    bool maker;
    uint8_t mode;
    size_t bytes;
};

void PrintTo(const WriteBufferRefusal& c, std::ostream* os) {
    *os << c.label;
}

// Each row changes one thing: no platform key, mode 05h in byte 1 of the block, or an empty data
// block. The other two stay as they are.
const WriteBufferRefusal kWriteBufferRefusals[] = {
    {"another maker's drive", false, 0x07, 1000},
    {"another mode", true, 0x05, 1000},
    {"no data", true, 0x07, 0},
};

class WriteBufferRefusalTest : public SimulatedTest,
                               public ::testing::WithParamInterface<WriteBufferRefusal> {};

TEST_P(WriteBufferRefusalTest, CheckCondition) {
    const WriteBufferRefusal& c = GetParam();
    simulated::DriveDescription d = sampleDrive(0);
    if (c.maker)
        d.extra["platform"] = "sorvik";
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    Bytes cdb = kWriteBufferCdb;
    cdb[1] = c.mode;
    const Outcome o = sendScsi(h, cdb, SCSI_IOCTL_DATA_OUT, Bytes(c.bytes, 1));
    ASSERT_TRUE(o.answer.ok);
    EXPECT_EQ(o.scsiStatus, SCSISTAT_CHECK_CONDITION);
}

INSTANTIATE_TEST_SUITE_P(Fixed, WriteBufferRefusalTest, ::testing::ValuesIn(kWriteBufferRefusals));

// ---------------------------------------------------------------------------
// INQUIRY: the drive returns what the allocation length allows, into the
// frame's longer transfer.

struct InquiryCase {
    uint8_t allocation;
    const char* vendorSpecific;
    uint32_t expected;
};

void PrintTo(const InquiryCase& c, std::ostream* os) {
    *os << "allocation " << int(c.allocation);
}

// The expected count is the smaller of the allocation length and 36 plus the vendor-specific
// bytes: 36 + 20 = 56 is under 60, while 20 and 40 cut the answer short.
const InquiryCase kInquiryCases[] = {
    {60, nullptr, 36},                // the standard data only
    {60, "0123456789ABCDEFGHIJ", 56}, // with 20 vendor-specific bytes
    {20, "0123456789ABCDEFGHIJ", 20}, // cut at the allocation length
    {40, "0123456789ABCDEFGHIJ", 40},
};

class InquiryAllocationTest : public SimulatedTest,
                              public ::testing::WithParamInterface<InquiryCase> {};

TEST_P(InquiryAllocationTest, HonoursAllocationAndFrameLength) {
    const InquiryCase& c = GetParam();
    simulated::DriveDescription d = sampleDrive(0);
    if (c.vendorSpecific)
        d.extra["inquiry_vendor_specific"] = c.vendorSpecific;
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    Bytes cdb = kInquiryCdb;
    cdb[4] = c.allocation;
    // The frame asks for 512 bytes whatever the allocation length is. transferred must then fall
    // to the drive's own count, and the rest of the block must be zero, 456 bytes when 56 are
    // sent.
    const Outcome o = sendScsi(h, cdb, SCSI_IOCTL_DATA_IN, {}, 512);
    ASSERT_EQ(o.scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(o.transferred, c.expected);
    EXPECT_EQ(slice(o.data, c.expected, 512 - c.expected), Bytes(512 - c.expected, 0));
    EXPECT_EQ(slice(o.data, 8, 3), text("ATA"));
}

INSTANTIATE_TEST_SUITE_P(Fixed, InquiryAllocationTest, ::testing::ValuesIn(kInquiryCases));

// ---------------------------------------------------------------------------
// SECURITY ERASE PREPARE and UNIT, in the program's forms: answered.

TEST_F(SimulatedTest, SecurityEraseCommandsAreAnsweredOnBothTransports) {
    simulated::DriveDescription d = sampleDrive(0);
    // Security supported, not enabled, not frozen: a drive that can be erased.
    d.identify = simulated::IdentifyBuilder()
                     .model("SIM TEST DRIVE 0")
                     .serial("SN0000")
                     .firmware("T1.00")
                     .sectors(234441648)
                     .word(128, 0x0001)
                     .build();
    backend.addDrive(d);
    HANDLE h = openDrive(0);
    Bytes sector(512, 0);
    sector[0] = 0x01; // master password, normal erase
    EXPECT_EQ(sendAtaOut(h, {0, 0, 0, 0, 0, 0, 0xF3}, {}, 10).error, 0);
    EXPECT_EQ(sendAtaOut(h, {0, 0, 0, 0, 0, 0, 0xF4}, sector, 10).error, 0);
    // PREPARE moves no data, but its block has the same PIO Data-Out bytes as UNIT and goes out
    // with an empty data block; the drive must accept that form.
    const Bytes prepare = sat16(kPioOutByte1, kPioOutByte2, {0, 0, 0, 0, 0, 0, 0xF3});
    const Bytes unit = sat16(kPioOutByte1, kPioOutByte2, {0, 0, 0, 0, 0, 0, 0xF4});
    EXPECT_EQ(sendScsi(h, prepare, SCSI_IOCTL_DATA_OUT, {}).scsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(sendScsi(h, unit, SCSI_IOCTL_DATA_OUT, sector).scsiStatus, SCSISTAT_GOOD);
    // UNIT needs its sector.
    EXPECT_EQ(sendAtaOut(h, {0, 0, 0, 0, 0, 0, 0xF4}, {}, 10).error, kAbort);
}

} // namespace
