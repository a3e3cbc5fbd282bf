// The SCSI frame of the machine's-own-drives back end: every command block
// the program sends reaches SG_IO as given, and the SCSI status, the bytes
// moved and the sense data come back in the frame.
#include "test_linux_fixture.h"
#include "test_linux_measured_sense.h"

using namespace linuxtest;

namespace {

// Drives the back end's IOCTL_SCSI_PASS_THROUGH handling against a fake SG_IO. A test queues an
// SgAnswer in fake.answers, builds a request with scsiFrame, passes it through send, then compares
// the recorded call in fake.sgCalls, the rewritten frame and the returned byte count with what it
// expects. The answer must be queued before the send that consumes it. One buffer carries both
// request and reply, so a test that wants to compare the two keeps a copy first. Table-driven
// suites cover the command blocks, the residual counts, the failures, the time-outs and the
// refused frames.
constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH);

// Byte i is seed + 5 * i modulo 256, so seed 17h gives 17h, 1Ch, 21h and so on. Two different
// seeds differ at every position, which tells data sent from data received, and a shift by a few
// bytes shows as well.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 5);
    return b;
}

// The defaults describe a data-out request without data, with a time-out of 100 seconds and no
// room for sense. Nothing here is checked for consistency, so the refusal tests can describe
// frames that contradict themselves.
struct FrameFields {
    Bytes cdb;
    UCHAR dataIn = SCSI_IOCTL_DATA_OUT;
    // Goes into the header as the declared length and, while frameBytes is 0, also sets how long
    // the built frame is.
    ULONG dataBytes = 0;
    ULONG timeout = 100;
    ULONG dataOffset = kHeader;
    UCHAR senseLength = 0;
    ULONG senseOffset = 0;
    // Must be set by hand when a sense area follows the data, because the default size counts only
    // header and data: 44 + 512 = 556 bytes for a 512-byte read.
    size_t frameBytes = 0; // 0: header and data
};

// Builds a zero-filled frame and copies the finished header over its start. The data and sense
// areas stay zero, so a caller with data to send writes it in afterwards.
Bytes scsiFrame(const FrameFields& s) {
    Bytes f(s.frameBytes ? s.frameBytes : kHeader + s.dataBytes, 0);
    SCSI_PASS_THROUGH h{};
    h.Length = kHeader;
    // Records the full size even when the copy below is cut: a 17-byte block gives CdbLength 17
    // with 16 bytes copied, which is how the CdbTooLong case reaches the back end.
    h.CdbLength = static_cast<UCHAR>(s.cdb.size());
    h.DataIn = s.dataIn;
    h.DataTransferLength = s.dataBytes;
    h.TimeOutValue = s.timeout;
    h.DataBufferOffset = s.dataOffset;
    h.SenseInfoLength = s.senseLength;
    h.SenseInfoOffset = s.senseOffset;
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes. The minimum keeps an overlong block from running past the Cdb field.
    if (!s.cdb.empty())
        std::memcpy(h.Cdb, s.cdb.data(), std::min<size_t>(s.cdb.size(), sizeof(h.Cdb)));
    std::memcpy(f.data(), &h, kHeader);
    return f;
}

// Copies the header out instead of casting the pointer, so the bytes need no particular alignment.
// The frame must hold at least kHeader bytes.
SCSI_PASS_THROUGH headerOf(const Bytes& frame) {
    SCSI_PASS_THROUGH h;
    std::memcpy(&h, frame.data(), kHeader);
    return h;
}

// Gives each test one disk on a SAS path, already open as drive 0. Tests only need to queue
// answers and send frames.
class LinuxScsi : public LinuxTest {
protected:
    void SetUp() override {
        DiskLayout d;
        d.name = "sda";
        d.hostPath = sasPath(0);
        d.vendor = "KYT     ";
        d.model = "SIM SAS SSD";
        tree.addDisk(d);
        // The disk has to be in the tree by now, since opening drive 0 looks it up there.
        drive = openDrive(0);
    }

    // Input and output are the same memory, so a reply overwrites the request. The two sizes are
    // what the caller claims and may be smaller than the vector: a read commonly passes 44 bytes
    // in and 556 out.
    Answer send(Bytes& frame, DWORD inBytes, DWORD outBytes) {
        return control(drive, IOCTL_SCSI_PASS_THROUGH, frame.data(), inBytes, frame.data(),
                       outBytes);
    }

    HANDLE drive = INVALID_HANDLE_VALUE;
};

// ---------------------------------------------------------------------------
// Every command block the program sends.

struct CdbCase {
    // Becomes the suffix of the test's name, so within a table it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    Bytes cdb;
    UCHAR dataIn;
    ULONG dataBytes;
    // It is 0 only for SecureErasePrepareScsi. That offset lies inside the header, and it has to
    // be accepted because no data goes with the command.
    ULONG dataOffset;
    bool frameIsInput; // the whole frame goes in (data-out and the reads of the program)
    // The transfer direction expected at SG_IO. A length of 0 gives SG_DXFER_NONE even though the
    // frame says data-out; otherwise the frame's own direction decides.
    int direction;
};

// The blocks are 16 bytes long except Inquiry with 6 and DownloadMerinMicrocode with 10, so a
// block that was padded or cut on the way would show. Transfers run from 0 to 184 * 512 = 94208
// bytes, and 6000 is no multiple of 512, so rounding to sectors would show too.
const CdbCase kCommandBlocks[] = {
    {"IdentifyDevice",
     {0x85, 0x08, 0x0E, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0xEC, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     false,
     SG_DXFER_FROM_DEV},
    {"SmartReadData",
     {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0x01, 0, 0x00, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     false,
     SG_DXFER_FROM_DEV},
    {"SctKeyWrite",
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_OUT,
     512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"SctStatusRead",
     {0x85, 0x08, 0x0E, 0, 0xD5, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     false,
     SG_DXFER_FROM_DEV},
    {"SctAnswerRead",
     {0x85, 0x08, 0x0E, 0, 0xD5, 0, 0x01, 0, 0xE1, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     false,
     SG_DXFER_FROM_DEV},
    {"GetZentriaRevision",
     {0x85, 0x08, 0x0E, 0, 0x04, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0xFE, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     true,
     SG_DXFER_FROM_DEV},
    {"Inquiry",
     {0x12, 0x00, 0x00, 0x00, 0x3C, 0x00},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     true,
     SG_DXFER_FROM_DEV},
    // The data-out form of the block with the transfer set to read: the
    // frame's direction decides.
    {"GetVestralinBIOSId",
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0x01, 0, 0xAA, 0, 0xE1, 0, 0x00, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_IN,
     512,
     kHeader,
     true,
     SG_DXFER_FROM_DEV},
    {"DiagUnlockSendScsi",
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0x01, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0},
     SCSI_IOCTL_DATA_OUT,
     512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"SecureErasePrepareScsi",
     {0x85, 0x0A, 0x06, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0xF3, 0},
     SCSI_IOCTL_DATA_OUT,
     0,
     0,
     true,
     SG_DXFER_NONE},
    {"SecureEraseUnitScsi",
     {0x85, 0x0A, 0x06, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0xF4, 0},
     SCSI_IOCTL_DATA_OUT,
     512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"DownloadMerinMicrocode",
     {0x3B, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x7C, 0x20, 0x00},
     SCSI_IOCTL_DATA_OUT,
     6000,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"DownloadBiosToDrive",
     {0x85, 0x0A, 0x06, 0, 0xD6, 0, 0xB8, 0, 0xAA, 0, 0x98, 0, 0x00, 0xE0, 0xB0, 0},
     SCSI_IOCTL_DATA_OUT,
     184 * 512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"DownloadMicrocodeScsi",
     {0x85, 0x0A, 0x06, 0, 0x03, 0, 0x40, 0, 0x00, 0, 0x10, 0, 0x00, 0, 0x92, 0},
     SCSI_IOCTL_DATA_OUT,
     64 * 512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
    {"ResetAfterDownloadScsi",
     {0x85, 0x0A, 0x06, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x08, 0},
     SCSI_IOCTL_DATA_OUT,
     0,
     kHeader,
     true,
     SG_DXFER_NONE},
    {"DownloadZentriaMicrocodeScsi",
     {0x85, 0x0A, 0x06, 0, 0xF3, 0, 0x08, 0, 0x00, 0, 0x00, 0, 0x02, 0, 0x92, 0},
     SCSI_IOCTL_DATA_OUT,
     8 * 512,
     kHeader,
     true,
     SG_DXFER_TO_DEV},
};

class LinuxScsiCommandBlocks : public LinuxScsi, public ::testing::WithParamInterface<CdbCase> {};

// Checks both halves of the trip for each table entry: what arrived at SG_IO, and what the frame
// holds afterwards.
TEST_P(LinuxScsiCommandBlocks, GoOutAsGivenWithTheirData) {
    const CdbCase& c = GetParam();
    SgAnswer answer;
    // Uses another seed than the data sent below. It is queued for data-out commands as well,
    // where the checks look only at the header and the bytes sent.
    answer.dataIn = pattern(c.dataBytes, 0x61);
    fake.answers.push_back(answer);

    FrameFields fields;
    fields.cdb = c.cdb;
    fields.dataIn = c.dataIn;
    fields.dataBytes = c.dataBytes;
    fields.dataOffset = c.dataOffset;
    Bytes frame = scsiFrame(fields);
    const bool in = c.dataIn == SCSI_IOCTL_DATA_IN;
    const Bytes data = pattern(c.dataBytes, 0x17);
    // Only data-out frames carry data in. A read frame keeps its zeros, so the pattern found there
    // later must have come from the answer.
    if (!in)
        std::copy(data.begin(), data.end(), frame.begin() + kHeader);
    const DWORD whole = static_cast<DWORD>(frame.size());
    // A read may pass the header alone or the whole frame as input, and both must work. A data-out
    // request gets only 44 bytes of output room, which must be enough because just the header
    // comes back.
    const Answer a = send(frame, c.frameIsInput ? whole : kHeader, in ? whole : kHeader);
    ASSERT_TRUE(a.ok) << c.name << " error " << a.error;

    // A fatal assertion, because the next line indexes the first call. Exactly one call also shows
    // that the command was not repeated.
    ASSERT_EQ(fake.sgCalls.size(), 1u);
    const SgCall& call = fake.sgCalls[0];
    EXPECT_EQ(call.cdb, c.cdb);
    EXPECT_EQ(call.direction, c.direction);
    EXPECT_EQ(call.dataBytes, c.dataBytes);
    // The frame counts its time-out in seconds and SG_IO in milliseconds: 100 becomes 100000.
    EXPECT_EQ(call.timeoutMs, 100000u);
    const SCSI_PASS_THROUGH back = headerOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_GOOD);
    EXPECT_EQ(back.DataTransferLength, c.dataBytes);
    if (in) {
        EXPECT_EQ(Bytes(frame.begin() + kHeader, frame.end()), pattern(c.dataBytes, 0x61));
        // A read returns header and data, 44 + 512 = 556 bytes; the data-out branch expects the
        // header's 44 alone.
        EXPECT_EQ(a.returned, whole);
    } else {
        EXPECT_EQ(call.dataOut, data);
        EXPECT_EQ(a.returned, kHeader);
    }
}

INSTANTIATE_TEST_SUITE_P(EngineCommands, LinuxScsiCommandBlocks,
                         ::testing::ValuesIn(kCommandBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What comes back.

const Bytes kIdentifyCdb = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0};

// The residual is the part that did not move: 512 - 452 = 60 bytes, the 3Ch the INQUIRY block asks
// for. Both DataTransferLength and the returned size must follow it.
TEST_F(LinuxScsi, ShortTransferReportsTheBytesMoved) {
    SgAnswer answer;
    answer.dataIn = pattern(512, 0x33);
    answer.resid = 452;
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = {0x12, 0, 0, 0, 0x3C, 0};
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    Bytes frame = scsiFrame(fields);
    const Answer a = send(frame, DWORD(frame.size()), DWORD(frame.size()));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(headerOf(frame).DataTransferLength, 60u);
    EXPECT_EQ(a.returned, kHeader + 60);
    const Bytes got(frame.begin() + kHeader, frame.end());
    const Bytes want = pattern(512, 0x33);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 60, got.begin()));
    // The fake holds pattern bytes for all 512 positions, so zeros after the first 60 show that
    // the back end copied only what moved.
    EXPECT_TRUE(std::all_of(got.begin() + 60, got.end(), [](uint8_t b) { return b == 0; }));
}

// An IDENTIFY frame reading 512 bytes with room for 32 sense bytes, its
// sense area filled with EEh so that what the back end writes there shows.
Bytes identifyFrameWithSenseRoom() {
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    fields.senseLength = 32;
    // The sense area follows the data: header in bytes 0 to 43, data in 44 to 555, sense in 556 to
    // 587, 588 bytes in all.
    fields.senseOffset = kHeader + 512;
    fields.frameBytes = kHeader + 512 + 32;
    Bytes frame = scsiFrame(fields);
    std::fill(frame.begin() + kHeader + 512, frame.end(), 0xEE);
    return frame;
}

// A CHECK CONDITION is a successful request whose status and sense are in the frame. The sense
// lands at SenseInfoOffset, and SenseInfoLength changes from the room offered, 32, to the 22 bytes
// written.
TEST_F(LinuxScsi, CheckConditionComesBackWithTheSenseAskedFor) {
    SgAnswer answer;
    answer.status = kCheckCondition;
    answer.driver = kDriverSense;
    Registers r;
    r.error = 0x04;
    r.status = 0x51;
    answer.sense = ataReturnSense(kAbortedCommand, 0x00, 0x00, r); // 22 bytes
    fake.answers.push_back(answer);

    Bytes frame = identifyFrameWithSenseRoom();
    const Answer a = send(frame, kHeader, DWORD(frame.size()));
    ASSERT_TRUE(a.ok) << a.error;
    const SCSI_PASS_THROUGH back = headerOf(frame);
    EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(back.SenseInfoLength, answer.sense.size());
    EXPECT_EQ(Bytes(frame.begin() + kHeader + 512, frame.begin() + kHeader + 512 + 22),
              answer.sense);
    // The last 10 of the 32 sense bytes keep their EEh filling, so the rest of the room is neither
    // cleared nor overwritten.
    EXPECT_TRUE(std::all_of(frame.begin() + kHeader + 512 + 22, frame.end(),
                            [](uint8_t b) { return b == 0xEE; }));
    // The count reaches to the end of the sense, 44 + 512 + 22 = 578, so it spans the data area
    // lying in between.
    EXPECT_EQ(a.returned, kHeader + 512 + 22);
}

TEST_F(LinuxScsi, SenseIsCutToTheRoomTheFrameGives) {
    SgAnswer answer;
    answer.status = kCheckCondition;
    answer.sense = descriptorSense(kIllegalRequest, 0x24, 0x00);
    // Makes the sense 18 bytes long, more than the 8 the frame has room for, so that the cut is
    // really exercised.
    answer.sense.resize(18, 0x5A);
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    fields.senseLength = 8;
    fields.senseOffset = kHeader + 512;
    fields.frameBytes = kHeader + 512 + 8;
    Bytes frame = scsiFrame(fields);
    ASSERT_TRUE(send(frame, kHeader, DWORD(frame.size())).ok);
    // The length reports the bytes stored and not the 18 the drive had; a caller trusting 18 would
    // read past the end of the frame.
    EXPECT_EQ(headerOf(frame).SenseInfoLength, 8);
    EXPECT_EQ(Bytes(frame.end() - 8, frame.end()),
              Bytes(answer.sense.begin(), answer.sense.begin() + 8));
}

TEST_F(LinuxScsi, CheckConditionWithoutSenseRoomStillGoesThrough) {
    // The program asks for no sense: it reads ScsiStatus alone.
    SgAnswer answer;
    answer.status = kCheckCondition;
    answer.driver = kDriverSense;
    answer.sense = descriptorSense(kIllegalRequest, 0x20, 0x00);
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    Bytes frame = scsiFrame(fields);
    const Answer a = send(frame, kHeader, DWORD(frame.size()));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(headerOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    // With no sense asked for, SenseInfoOffset is 0 and points at the header itself. Sense copied
    // regardless of the zero length would overwrite the very status the caller reads.
    EXPECT_EQ(headerOf(frame).SenseInfoLength, 0);
}

// The kernel may end a command with CHECK CONDITION and write no sense, with
// or without DRIVER_SENSE set; nothing is copied from the empty sense (the
// linux_passthrough fuzz target found this case).
TEST_F(LinuxScsi, CheckConditionWithNoSenseBytesCopiesNothing) {
    for (unsigned short driver : {0, 0x08}) {
        SCOPED_TRACE(driver);
        SgAnswer answer;
        answer.status = kCheckCondition;
        answer.driver = driver;
        fake.answers.push_back(answer);
        // Built anew in each pass, because the reply sets SenseInfoLength to 0 in the frame and a
        // second send of it would offer no room.
        Bytes frame = identifyFrameWithSenseRoom();
        const Answer a = send(frame, kHeader, DWORD(frame.size()));
        ASSERT_TRUE(a.ok) << a.error;
        const SCSI_PASS_THROUGH back = headerOf(frame);
        EXPECT_EQ(back.ScsiStatus, SCSISTAT_CHECK_CONDITION);
        EXPECT_EQ(back.SenseInfoLength, 0);
        EXPECT_EQ(back.DataTransferLength, 0u);
        // With neither data moved nor sense written, only the header counts as returned.
        EXPECT_EQ(a.returned, kHeader);
        EXPECT_TRUE(std::all_of(frame.begin() + kHeader + 512, frame.end(),
                                [](uint8_t b) { return b == 0xEE; }));
    }
}

// The bytes moved, from the kernel's residual count: libata leaves it at 0
// on a command that failed, so a failure without a residual moved nothing.
struct MovedCase {
    const char* name;
    uint8_t status;
    Bytes sense;
    // The bytes of the 512 that were not moved, as the kernel counts them.
    int resid;
    ULONG moved;
};

// A residual above 0 is subtracted whatever the status: 512 - 500 = 12, and 512 - 256 = 256 even
// for a medium error. A residual of 0 means all 512 for GOOD and for recovered-error sense, and
// nothing for the other failures, BUSY included.
const MovedCase kMoved[] = {
    {"Good", kGood, {}, 0, 512},
    {"GoodShort", kGood, {}, 500, 12},
    // The virtio-scsi disk's answer to ATA PASS-THROUGH, resid 0.
    {"IllegalRequestFixed", kCheckCondition,
     Bytes{0x70, 0, kIllegalRequest, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0}, 0, 0},
    {"IllegalRequestDescriptor", kCheckCondition, descriptorSense(kIllegalRequest, 0x20, 0), 0, 0},
    {"AbortedWithRegisters", kCheckCondition, measured::kSmartWriteLogAborted61, 0, 0},
    {"CheckConditionWithoutSense", kCheckCondition, {}, 0, 0},
    // A failure the kernel counted part of.
    {"MediumErrorWithResidual", kCheckCondition, descriptorSense(0x03, 0x11, 0x00), 256, 256},
    // CK_COND's answer: the command completed, its data moved.
    {"RecoveredError", kCheckCondition, descriptorSense(kRecoveredError, 0x00, kAtaInfoAvailable),
     0, 512},
    {"Busy", kBusy, {}, 0, 0},
};

class LinuxScsiMoved : public LinuxScsi, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(LinuxScsiMoved, DataTransferLengthIsWhatMoved) {
    const MovedCase& c = GetParam();
    SgAnswer answer;
    answer.status = c.status;
    // The driver flag goes with the sense bytes, so entries without sense also come without the
    // flag.
    answer.driver = c.sense.empty() ? 0 : kDriverSense;
    answer.sense = c.sense;
    answer.resid = c.resid;
    answer.dataIn = pattern(512, 0x41);
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    Bytes frame = scsiFrame(fields);
    const Answer a = send(frame, kHeader, DWORD(frame.size()));
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(headerOf(frame).DataTransferLength, c.moved);
    // The returned size follows the bytes moved and not the room offered: 556 for Good, 56 for
    // GoodShort, 44 where nothing moved.
    EXPECT_EQ(a.returned, kHeader + c.moved);
}

INSTANTIATE_TEST_SUITE_P(Residuals, LinuxScsiMoved, ::testing::ValuesIn(kMoved),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer carries sense along with a good status. The frame offers 18 bytes for it right behind
// the header, and they must stay zero with SenseInfoLength set to 0.
TEST_F(LinuxScsi, GoodStatusCopiesNoSense) {
    SgAnswer answer;
    answer.sense = descriptorSense(kRecoveredError, 0, 0);
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.senseLength = 18;
    fields.senseOffset = kHeader;
    fields.frameBytes = kHeader + 18;
    Bytes frame = scsiFrame(fields);
    ASSERT_TRUE(send(frame, kHeader, DWORD(frame.size())).ok);
    EXPECT_EQ(headerOf(frame).SenseInfoLength, 0);
    EXPECT_TRUE(
        std::all_of(frame.begin() + kHeader, frame.end(), [](uint8_t b) { return b == 0; }));
}

// BUSY does not fail the request: the call succeeds and the caller finds the status in the header.
TEST_F(LinuxScsi, BusyStatusIsTheDrivesAnswer) {
    SgAnswer answer;
    answer.status = kBusy;
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    Bytes frame = scsiFrame(fields);
    ASSERT_TRUE(send(frame, kHeader, kHeader).ok);
    EXPECT_EQ(headerOf(frame).ScsiStatus, SCSISTAT_BUSY);
}

// A request can fail by the errno of the ioctl, by the host status or by the driver status. Each
// table entry sets one of the three and names the Windows error it must turn into.
struct FailureCase {
    const char* name;
    int errnoValue;
    unsigned short host;
    unsigned short driver;
    DWORD windowsError;
};

// Host status 03h and 01h have errors of their own, while 07h falls to ERROR_IO_DEVICE. Driver
// status 04h fails the request, unlike the 08h that accompanies sense in the tests above.
const FailureCase kFailures[] = {
    {"Refused", EPERM, 0, 0, ERROR_ACCESS_DENIED},
    {"NotServed", ENOTTY, 0, 0, ERROR_INVALID_FUNCTION},
    {"Gone", ENODEV, 0, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"HostTimeOut", 0, 0x03, 0, ERROR_SEM_TIMEOUT},
    {"HostNoConnect", 0, 0x01, 0, ERROR_DEVICE_NOT_CONNECTED},
    {"HostError", 0, 0x07, 0, ERROR_IO_DEVICE},
    {"DriverError", 0, 0, 0x04, ERROR_IO_DEVICE},
};

class LinuxScsiFailures : public LinuxScsi, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LinuxScsiFailures, FailTheRequestWithTheWindowsCode) {
    SgAnswer answer;
    answer.errnoValue = GetParam().errnoValue;
    answer.host = GetParam().host;
    answer.driver = GetParam().driver;
    fake.answers.push_back(answer);
    FrameFields fields;
    fields.cdb = kIdentifyCdb;
    fields.dataIn = SCSI_IOCTL_DATA_IN;
    fields.dataBytes = 512;
    Bytes frame = scsiFrame(fields);
    const Bytes sent = frame;
    const Answer a = send(frame, kHeader, DWORD(frame.size()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, GetParam().windowsError);
    // A failed request must leave the caller's buffer byte for byte as it was, header included.
    EXPECT_EQ(frame, sent);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LinuxScsiFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// libata ends a command it timed out with CHECK CONDITION and host status 0
// (Debian 12's 6.1 through AHCI: fixed sense, Status 40h never filled in by
// the drive). After the frame's whole time-out that fails the request, and
// nothing of it lands in the frame; before it, it is the answer as it came.
struct TimeOutCase {
    const char* name;
    // Set against the frame's time-out of 100 seconds, which is 100000 ms.
    unsigned durationMs;
    bool fails;
};

class LinuxScsiTimeOut : public LinuxScsi, public ::testing::WithParamInterface<TimeOutCase> {};

// The same CHECK CONDITION answer is either a result or a time-out, depending only on how long it
// took. The answer offers 512 data bytes as well, yet the quick case must report 0 moved.
TEST_P(LinuxScsiTimeOut, FailsTheRequestOnlyAfterTheWholeTimeOut) {
    SgAnswer answer = checkCondition(measured::kReadTimedOut61Ahci, GetParam().durationMs);
    answer.dataIn = pattern(512, 0x41);
    fake.answers.push_back(answer);
    Bytes frame = identifyFrameWithSenseRoom(); // TimeOutValue 100
    const Bytes sent = frame;
    const Answer a = send(frame, kHeader, DWORD(frame.size()));
    if (GetParam().fails) {
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
        EXPECT_EQ(frame, sent);
    } else {
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(headerOf(frame).ScsiStatus, SCSISTAT_CHECK_CONDITION);
        EXPECT_EQ(headerOf(frame).DataTransferLength, 0u);
        EXPECT_EQ(headerOf(frame).SenseInfoLength, answer.sense.size());
    }
}

// 99999 and 100000 ms stand on either side of the limit: a duration equal to the time-out already
// counts as timed out.
INSTANTIATE_TEST_SUITE_P(Durations, LinuxScsiTimeOut,
                         ::testing::Values(TimeOutCase{"Quick", 3, false},
                                           TimeOutCase{"JustBefore", 99999, false},
                                           TimeOutCase{"TheWholeTimeOut", 100000, true},
                                           TimeOutCase{"AfterALinkReset", 131500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command that completed is the answer however long it took (it may have
// waited in the queue before its time-out started).
TEST_F(LinuxScsi, GoodAfterTheTimeOutIsStillAnAnswer) {
    SgAnswer answer;
    answer.dataIn = pattern(512, 0x41);
    // Exactly the duration that fails a CHECK CONDITION above, so the status has to be looked at
    // as well as the time.
    answer.durationMs = 100000;
    fake.answers.push_back(answer);
    Bytes frame = identifyFrameWithSenseRoom();
    ASSERT_TRUE(send(frame, kHeader, DWORD(frame.size())).ok);
    EXPECT_EQ(headerOf(frame).DataTransferLength, 512u);
}

// ---------------------------------------------------------------------------
// Frames refused before anything is sent.

struct BadFrameCase {
    const char* name;
    FrameFields fields;
    // The sizes claimed in the call, independent of how long the buffer really is.
    DWORD inBytes;
    DWORD outBytes;
};

// The valid frame the refusal cases start from: a 512-byte read that needs 44 bytes in and 556
// out.
FrameFields readFrame() {
    FrameFields s;
    s.cdb = kIdentifyCdb;
    s.dataIn = SCSI_IOCTL_DATA_IN;
    s.dataBytes = 512;
    return s;
}

// Applies one change to a fresh valid frame, so an entry's refusal can be traced to that change
// alone.
template <class F> FrameFields changed(F change) {
    FrameFields s = readFrame();
    change(s);
    return s;
}

// The sizes sit one byte from valid where that is the point: output 555 for a read, input 555 for
// data-out, input 43 for the header. A data offset of 40 falls inside the 44-byte header, and a
// 17-byte block exceeds the 16 the frame can hold.
const BadFrameCase kBadFrames[] = {
    {"NoCdb", changed([](FrameFields& s) { s.cdb.clear(); }), 44, 556},
    {"CdbTooLong", changed([](FrameFields& s) { s.cdb.resize(17); }), 44, 556},
    {"UnknownDirection", changed([](FrameFields& s) { s.dataIn = 3; }), 44, 556},
    {"UnspecifiedWithData", changed([](FrameFields& s) { s.dataIn = SCSI_IOCTL_DATA_UNSPECIFIED; }),
     44, 556},
    {"DataInsideTheHeader", changed([](FrameFields& s) { s.dataOffset = 40; }), 44, 556},
    {"DataPastTheOutput", readFrame(), 44, 555},
    {"DataOutPastTheInput", changed([](FrameFields& s) { s.dataIn = SCSI_IOCTL_DATA_OUT; }), 555,
     44},
    {"SenseInsideTheHeader", changed([](FrameFields& s) {
         s.senseLength = 18;
         s.senseOffset = 30;
     }),
     44, 556},
    {"SensePastTheOutput", changed([](FrameFields& s) {
         s.senseLength = 18;
         // The sense would end at 548 + 18 = 566, ten bytes past the 556 bytes of output.
         s.senseOffset = 548;
     }),
     44, 556},
    {"LongerThanTheAdapterTakes", changed([](FrameFields& s) { s.dataBytes = 64 * 1024 * 1024; }),
     44, 556},
    {"ShortInput", readFrame(), 43, 556},
};

class LinuxScsiBadFrames : public LinuxScsi, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(LinuxScsiBadFrames, AreRefusedWithInvalidParameter) {
    Bytes frame = scsiFrame(GetParam().fields);
    // Keeps the real buffer at least as long as the sizes the table claims, should an entry
    // describe a shorter frame. The 64 MiB frame keeps its own length.
    frame.resize(std::max<size_t>(frame.size(), 556));
    const Answer a = send(frame, GetParam().inBytes, GetParam().outBytes);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The refusal has to come before SG_IO; a malformed request must not reach the drive.
    EXPECT_TRUE(fake.sgCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, LinuxScsiBadFrames, ::testing::ValuesIn(kBadFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxScsi, WrongLengthFieldIsRefused) {
    Bytes frame = scsiFrame(readFrame());
    SCSI_PASS_THROUGH h = headerOf(frame);
    // FrameFields has no entry for this field, so the finished header is patched. 48 differs from
    // the 44 bytes of the structure, and the field has to match exactly.
    h.Length = 48;
    std::memcpy(frame.data(), &h, kHeader);
    EXPECT_EQ(send(frame, kHeader, DWORD(frame.size())).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake.sgCalls.empty());
}

} // namespace
