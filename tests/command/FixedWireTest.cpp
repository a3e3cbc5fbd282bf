// Every fixed-purpose command on the wire, byte for byte as the simulated
// drive received it: control code, input length, each header field (those
// the command does not name must be zero, though the caller's frame held
// other bytes there), command block or task file, time-out and data bytes.
#include "FixedCommandCases.h"

namespace {

using namespace fixedtest;

using Call = bool (*)(DriveCommands& c, HANDLE h, uint8_t* frame, uint32_t frameSize);

// The form decides which header check runs, how many header bytes precede the data, and whether
// the data is looked for inline or in a separate buffer.
enum class Wire { AtaEx, AtaDirect, Scsi };
// What the data area of the input holds.
enum class Data {
    None,   // no data goes out
    Zero,   // the command's own frame, zeroed
    Caller, // the caller's data area as the caller wrote it
    Format, // the caller's format sector with bytes 0-1 set to 03 C0
};

// The expected request for one call. Rows are built by the three helpers below, which fill in the
// fields that do not apply to their form.
struct WireCase {
    const char* label;
    DriveTransport drive;
    size_t frameBytes; // the caller's frame; 0: the command uses its own
    Call call;
    Wire wire;
    DWORD code;
    size_t inBytes;
    // Compared for the two ATA forms only; the SCSI helper leaves it 0.
    uint16_t ataFlags;
    // This and the data direction below are compared for the SCSI form only.
    uint8_t cdbLength;
    uint8_t dataIn;
    uint32_t dataLength;
    uint32_t timeout;
    // Listed per row because it does not follow from the data length: among the commands without
    // data, the erase prepares leave it 0 while the resets set it to the header size.
    uint32_t dataOffset;
    Bytes block; // task file (8 bytes) or command block
    Data data;
};

void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.label;
}

// The initialiser is positional, so its order must match the fields of WireCase; a new field has
// to be added in all three helpers. The two zeros are the SCSI-only fields.
WireCase ataEx(const char* label, size_t frameBytes, Call call, size_t inBytes, uint16_t flags,
               uint32_t length, uint32_t timeout, uint32_t offset, Bytes taskFile, Data data) {
    return {label,       TransportAta,
            frameBytes,  call,
            Wire::AtaEx, IOCTL_ATA_PASS_THROUGH,
            inBytes,     flags,
            0,           0,
            length,      timeout,
            offset,      std::move(taskFile),
            data};
}

// Takes the transport as an argument, because some commands use the SCSI form on an ATA drive too.
// The time-out is fixed at 100 here, as the SCSI rows all share it.
WireCase scsi(const char* label, DriveTransport drive, size_t frameBytes, Call call, size_t inBytes,
              uint8_t cdbLength, uint8_t dataIn, uint32_t length, uint32_t offset, Bytes cdb,
              Data data) {
    return {label,     drive,  frameBytes, call, Wire::Scsi, IOCTL_SCSI_PASS_THROUGH, inBytes, 0,
            cdbLength, dataIn, length,     100,  offset,     std::move(cdb),          data};
}

// The input is the bare header whatever the data length, and there is no data offset, since the
// header holds a pointer to the data instead.
WireCase direct(const char* label, size_t frameBytes, Call call, uint16_t flags, uint32_t length,
                uint32_t timeout, Bytes taskFile, Data data) {
    return {label,
            TransportAta,
            frameBytes,
            call,
            Wire::AtaDirect,
            IOCTL_ATA_PASS_THROUGH_DIRECT,
            kDirectHeader,
            flags,
            0,
            0,
            length,
            timeout,
            0,
            std::move(taskFile),
            data};
}

// The calls, with the arguments each case is about.
bool zentriaRevision(DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
    // The bytes read are dropped: these cases check what goes out, and what comes back has tests
    // of its own further down.
    uint8_t revision[8];
    return c.GetZentriaRevision(h, revision);
}
bool identifyData(DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
    uint8_t data[512];
    return c.GetIdentifyData(h, data);
}
bool biosId(DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
    uint8_t data[512];
    return c.GetVestralinBIOSId(h, data);
}
// The format sector: its own bytes, so that the copy shows.
Bytes formatSector() {
    Bytes s(512);
    // The cast keeps the low 8 bits, so the pattern repeats after 256 bytes. It starts A0 A1,
    // which differs from the 03 C0 the command puts there, so a missing overwrite is seen.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(0xA0 ^ i);
    return s;
}
bool writeFormat(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // Built afresh from the same formula the check uses later, so both sides agree without sharing
    // a buffer.
    const Bytes sector = formatSector();
    return c.WriteFormatRequest(h, sector.data(), f, n);
}
bool prepareAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureErasePrepareAta(h, f, n);
}
bool unitAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureEraseUnitAta(h, f, n);
}
bool prepareScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureErasePrepareScsi(h, f, n);
}
bool unitScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureEraseUnitScsi(h, f, n);
}
bool merin(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // The image size is what the frame holds behind its 44-byte header, so one function serves
    // both rows: a frame of 1044 gives 1000, one of 228428 gives 228384.
    return c.DownloadMerinMicrocode(h, f, n, n - 44);
}
bool biosDownload(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // With 94208 bytes this is 184 blocks of 512, the B8h in byte 6 of the expected command block.
    return c.DownloadBiosToDrive(h, f, n, n - 44);
}
bool microAta3At320(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadMicrocodeAta(h, f, n, 3, 320);
}
bool microAta258At0(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // 258 does not fit in 8 bits, which forces the block count to be split over two task file
    // bytes.
    return c.DownloadMicrocodeAta(h, f, n, 258, 0);
}
bool microScsi64At64(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadMicrocodeScsi(h, f, n, 64, 64);
}
bool microScsi15At0x1234(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // An offset with two different bytes shows their order: 34h must land in byte 10 of the
    // command block and 12h in byte 12, with the count 0Fh in byte 6.
    return c.DownloadMicrocodeScsi(h, f, n, 15, 0x1234);
}
bool resetScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.ResetAfterDownloadScsi(h, f, n);
}
bool resetAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.ResetAfterDownloadAta(h, f, n);
}
bool zentriaScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadZentriaMicrocode(h, f, n, 2, 0, 1, 3, false);
}
bool zentriaAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    // Same arguments as the SCSI call above: the drive's transport alone must pick the form. Only
    // the frame differs, 1024 bytes here against 44 + 1024 there.
    return c.DownloadZentriaMicrocode(h, f, n, 2, 0, 1, 3, false);
}
bool smartEnable(DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
    return c.SmartEnableAta(h);
}

// Expected bytes are spelled out rather than computed, so an error in the command code cannot
// repeat itself here. For downloads the frame is usually exactly as long as the input expected on
// the wire.
const WireCase kCases[] = {
    scsi("GetZentriaRevision SCSI", TransportScsi, 0, zentriaRevision, 556, 16, 1, 512, 44,
         {0x85, 0x08, 0x0E, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE,
          0x00},
         Data::Zero),
    direct("GetZentriaRevision ATA", 0, zentriaRevision, ATA_FLAGS_DATA_IN, 512, 50,
           {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00}, Data::None),
    scsi("GetIdentifyData", TransportAta, 0, identifyData, 556, 6, 1, 512, 44,
         {0x12, 0x00, 0x00, 0x00, 0x3C, 0x00}, Data::Zero),
    scsi("GetVestralinBIOSId", TransportAta, 0, biosId, 556, 16, 1, 512, 44,
         {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0x01, 0x00, 0xAA, 0x00, 0xE1, 0x00, 0x00, 0x00, 0xB0,
          0x00},
         Data::Zero),
    ataEx("WriteFormatRequest", 552, writeFormat, 552, ATA_FLAGS_DATA_OUT, 512, 10, 40,
          {0xD6, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0xB0, 0x00}, Data::Format),
    ataEx("SecureErasePrepareAta", 552, prepareAta, 40, 0, 0, 10, 0,
          {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3, 0x00}, Data::None),
    ataEx("SecureEraseUnitAta", 552, unitAta, 552, ATA_FLAGS_DATA_OUT, 512, 10, 40,
          {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x00}, Data::Caller),
    scsi("SecureErasePrepareScsi", TransportScsi, 556, prepareScsi, 44, 16, 0, 0, 0,
         {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3,
          0x00},
         Data::None),
    scsi("SecureEraseUnitScsi", TransportScsi, 556, unitScsi, 556, 16, 0, 512, 44,
         {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4,
          0x00},
         Data::Caller),
    // The parameter list length stays 037C20h whatever the image size.
    scsi("DownloadMerinMicrocode 1000 bytes", TransportScsi, 44 + 1000, merin, 44 + 1000, 10, 0,
         1000, 44, {0x3B, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x7C, 0x20, 0x00}, Data::Caller),
    scsi("DownloadMerinMicrocode 228384 bytes", TransportScsi, 44 + 228384, merin, 44 + 228384, 10,
         0, 228384, 44, {0x3B, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x7C, 0x20, 0x00}, Data::Caller),
    scsi("DownloadBiosToDrive", TransportScsi, 44 + 94208, biosDownload, 44 + 94208, 16, 0, 94208,
         44,
         {0x85, 0x0A, 0x06, 0x00, 0xD6, 0x00, 0xB8, 0x00, 0xAA, 0x00, 0x98, 0x00, 0x00, 0xE0, 0xB0,
          0x00},
         Data::Caller),
    // 3 blocks at offset 320 (0140h): count 03, LBA low 00, mid 40, high 01.
    ataEx("DownloadMicrocodeAta 3 blocks at 320", 40 + 3 * 512, microAta3At320, 40 + 3 * 512,
          ATA_FLAGS_DATA_OUT, 3 * 512, 60, 40, {0x03, 0x03, 0x00, 0x40, 0x01, 0x00, 0x92, 0x00},
          Data::Caller),
    // 258 blocks (0102h): count 02, LBA low 01.
    ataEx("DownloadMicrocodeAta 258 blocks at 0", 40 + 258 * 512, microAta258At0, 40 + 258 * 512,
          ATA_FLAGS_DATA_OUT, 258 * 512, 60, 40, {0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x92, 0x00},
          Data::Caller),
    scsi("DownloadMicrocodeScsi 64 blocks at 64", TransportScsi, 44 + 64 * 512, microScsi64At64,
         44 + 64 * 512, 16, 0, 64 * 512, 44,
         {0x85, 0x0A, 0x06, 0x00, 0x03, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x92,
          0x00},
         Data::Caller),
    scsi("DownloadMicrocodeScsi 15 blocks at 1234h", TransportScsi, 44 + 15 * 512,
         microScsi15At0x1234, 44 + 15 * 512, 16, 0, 15 * 512, 44,
         {0x85, 0x0A, 0x06, 0x00, 0x03, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x34, 0x00, 0x12, 0x00, 0x92,
          0x00},
         Data::Caller),
    scsi("ResetAfterDownloadScsi", TransportScsi, 44 + 512, resetScsi, 44, 16, 0, 0, 44,
         {0x85, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
          0x00},
         Data::None),
    ataEx("ResetAfterDownloadAta", 40 + 512, resetAta, 40, 0, 0, 60, 40,
          {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00}, Data::None),
    // Segment 1 of 3 (a middle one), 2 blocks.
    scsi("DownloadZentriaMicrocode SCSI", TransportScsi, 44 + 1024, zentriaScsi, 44 + 1024, 16, 0,
         1024, 44,
         {0x85, 0x0A, 0x06, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x92,
          0x00},
         Data::Caller),
    direct("DownloadZentriaMicrocode ATA", 1024, zentriaAta,
           ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT, 1024, 20,
           {0x03, 0x02, 0x00, 0x00, 0x01, 0x40, 0x92, 0x00}, Data::Caller),
    ataEx("SmartEnableAta", 0, smartEnable, 40, 0, 0, 10, 0,
          {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00}, Data::None),
};

// Serves both the table-driven test and the single TEST_F cases below. The latter have no
// parameter, so they must not call GetParam.
class FixedWireTest : public CommandTest, public ::testing::WithParamInterface<WireCase> {};

// Offsets follow the 32-bit layout of the structure, in which the data offset takes 4 bytes: 24
// bytes of fields and two task files of 8 make 40. The caller must have checked the input length
// first.
void expectAtaExHeader(const Bytes& in, const WireCase& c) {
    EXPECT_EQ(le16(in, 0), 40) << "Length";
    EXPECT_EQ(le16(in, 2), c.ataFlags) << "AtaFlags";
    EXPECT_EQ(slice(in, 4, 4), Bytes(4, 0)) << "PathId, TargetId, Lun, ReservedAsUchar";
    EXPECT_EQ(le32(in, 8), c.dataLength) << "DataTransferLength";
    EXPECT_EQ(le32(in, 12), c.timeout) << "TimeOutValue";
    EXPECT_EQ(le32(in, 16), 0u) << "ReservedAsUlong";
    EXPECT_EQ(le32(in, 20), c.dataOffset) << "DataBufferOffset";
    EXPECT_EQ(slice(in, 24, 8), Bytes(8, 0)) << "PreviousTaskFile";
    EXPECT_EQ(slice(in, 32, 8), c.block) << "CurrentTaskFile";
}

void expectDirectHeader(const Bytes& in, const WireCase& c) {
    // Guards the reads up to byte 47. A failed ASSERT leaves only this function; the calling test
    // carries on.
    ASSERT_EQ(in.size(), kDirectHeader);
    EXPECT_EQ(le16(in, 0), 48) << "Length: the native size of the direct form";
    EXPECT_EQ(le16(in, 2), c.ataFlags) << "AtaFlags";
    EXPECT_EQ(slice(in, 4, 4), Bytes(4, 0)) << "PathId, TargetId, Lun, ReservedAsUchar";
    EXPECT_EQ(le32(in, 8), c.dataLength) << "DataTransferLength";
    EXPECT_EQ(le32(in, 12), c.timeout) << "TimeOutValue";
    EXPECT_EQ(le32(in, 16), 0u) << "ReservedAsUlong";
    // The address differs from run to run, so it is only checked to be set; the bytes behind it
    // are compared in the test itself. As a 64-bit pointer it sits at 24, after alignment.
    EXPECT_NE(le64(in, 24), 0u) << "DataBuffer";
    EXPECT_EQ(slice(in, 32, 8), Bytes(8, 0)) << "PreviousTaskFile";
    EXPECT_EQ(slice(in, 40, 8), c.block) << "CurrentTaskFile";
}

// Also the 32-bit layout: both offsets are 4 bytes wide, so the command block starts at 28 and its
// 16 bytes end the header at 44.
void expectScsiHeader(const Bytes& in, const WireCase& c) {
    EXPECT_EQ(le16(in, 0), 44) << "Length";
    EXPECT_EQ(in[2], 0) << "ScsiStatus";
    EXPECT_EQ(slice(in, 3, 3), Bytes(3, 0)) << "PathId, TargetId, Lun";
    EXPECT_EQ(in[6], c.cdbLength) << "CdbLength";
    EXPECT_EQ(in[7], 0) << "SenseInfoLength";
    EXPECT_EQ(in[8], c.dataIn) << "DataIn";
    EXPECT_EQ(slice(in, 9, 3), Bytes(3, 0)) << "padding";
    EXPECT_EQ(le32(in, 12), c.dataLength) << "DataTransferLength";
    EXPECT_EQ(le32(in, 16), c.timeout) << "TimeOutValue";
    EXPECT_EQ(le32(in, 20), c.dataOffset) << "DataBufferOffset";
    EXPECT_EQ(le32(in, 24), 0u) << "SenseInfoOffset";
    // The header has a fixed 16-byte slot, while a row lists only the bytes its command uses. The
    // 6-byte INQUIRY block is thus compared with 10 zeros behind it, which catches leftovers from
    // the caller's frame.
    Bytes cdb = c.block;
    cdb.resize(16, 0); // the bytes behind CdbLength stay zero
    EXPECT_EQ(slice(in, 28, 16), cdb) << "Cdb";
}

TEST_P(FixedWireTest, BytesOnTheWire) {
    const WireCase& c = GetParam();
    // The transport is set in the description before the drive is opened; keep this order, as the
    // form a command takes can depend on it.
    setTransport(description, c.drive);
    openDrive();
    // Zero for the direct form, where the caller's frame is data from its first byte on.
    const size_t header = c.wire == Wire::Scsi    ? kScsiHeader
                          : c.wire == Wire::AtaEx ? kAtaHeader
                                                  : 0;
    Bytes frame = callerFrame(c.frameBytes, header);
    // The command builds its header inside the caller's frame, so the original is kept to compare
    // the data area with.
    const Bytes before = frame;

    // Commands that use a frame of their own get a null pointer and size 0; data() of an empty
    // vector need not be null.
    EXPECT_TRUE(c.call(commands, handle, frame.empty() ? nullptr : frame.data(),
                       static_cast<uint32_t>(frame.size())));

    const auto sent = fixedtest::passThroughs(requests());
    ASSERT_EQ(sent.size(), 1u) << "one request";
    const simulated::RecordedRequest& r = sent[0];
    EXPECT_EQ(r.code, c.code);
    // Stops here on a wrong length, because the header checks read at fixed offsets and the data
    // is cut off behind the header; a shorter input would be read past its end.
    ASSERT_EQ(r.input.size(), c.inBytes) << "input length";
    switch (c.wire) {
    case Wire::AtaEx:
        expectAtaExHeader(r.input, c);
        break;
    case Wire::AtaDirect:
        expectDirectHeader(r.input, c);
        break;
    case Wire::Scsi:
        expectScsiHeader(r.input, c);
        break;
    }

    // The data: inline behind the header, or the buffer the direct form names.
    const Bytes data =
        c.wire == Wire::AtaDirect ? r.directData : Bytes(r.input.begin() + header, r.input.end());
    switch (c.data) {
    case Data::None:
        // The inline forms must end at the header. The direct form is let through: the revision
        // read names a 512-byte buffer for the answer, so its content says nothing about data
        // sent.
        if (c.wire != Wire::AtaDirect) {
            EXPECT_TRUE(data.empty());
        }
        break;
    case Data::Zero:
        // Reads with an inline data area still send it, so 512 zeros must follow the header and no
        // stale memory goes to the drive.
        EXPECT_EQ(data, Bytes(c.dataLength, 0));
        break;
    case Data::Caller:
        // Compared with the copy made before the call. For the direct form the header is 0, so the
        // slice begins at the start of the frame.
        EXPECT_EQ(data, slice(before, header, c.dataLength));
        break;
    case Data::Format: {
        // Only the first two bytes may differ from the caller's sector; the other 510 must arrive
        // as they were.
        Bytes expected = formatSector();
        expected[0] = 0x03;
        expected[1] = 0xC0;
        EXPECT_EQ(data, expected);
        break;
    }
    }
    // Nothing to log: every request went through.
    const QString text = logText();
    // Looks for the word in any case, so a failure message logged by a command that still returns
    // true is caught.
    EXPECT_FALSE(text.contains("fail", Qt::CaseInsensitive)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, FixedWireTest, ::testing::ValuesIn(kCases));

// The caller's frame keeps its data area: only the header is written, and the
// format sector goes into the data area as the table says.
TEST_F(FixedWireTest, CallerDataAreaIsLeftAsWritten) {
    openDrive();
    Bytes frame = callerFrame(552, kAtaHeader);
    const Bytes before = frame;
    // 552 is the 40-byte header and one sector, so the area compared below is bytes 40 to 551.
    ASSERT_TRUE(commands.SecureEraseUnitAta(handle, frame.data(), 552));
    EXPECT_EQ(slice(frame, 40, 512), slice(before, 40, 512));
}

// SECURITY ERASE PREPARE over SCSI clears the whole 556-byte frame first:
// only its header fields and command block are left.
TEST_F(FixedWireTest, SecureErasePrepareScsiZeroesTheWholeFrame) {
    setTransport(description, TransportScsi);
    openDrive();
    // The filler is non-zero, so each byte the command fails to clear, or writes beyond its size,
    // shows in the comparisons.
    Bytes frame(556 + 8, 0xAB); // 8 bytes more than the command owns
    ASSERT_TRUE(commands.SecureErasePrepareScsi(handle, frame.data(), 556));
    Bytes expected(556, 0);
    // The values are below 256, so setting the low byte of each little-endian field is enough; the
    // zeros already there are the high bytes.
    expected[0] = 44;   // Length
    expected[6] = 16;   // CdbLength
    expected[16] = 100; // TimeOutValue
    const uint8_t cdb[3] = {0x85, 0x0A, 0x06};
    std::memcpy(expected.data() + 28, cdb, 3);
    // The command block starts at 28, so its byte 14 is byte 42 of the frame. Data length and data
    // offset stay 0, as this command has no data.
    expected[28 + 14] = 0xF3;
    EXPECT_EQ(slice(frame, 0, 556), expected);
    EXPECT_EQ(slice(frame, 556, 8), Bytes(8, 0xAB)) << "nothing beyond the 556 bytes";
}

// The direct form of the revision read carries a buffer of the command's own;
// on both forms the first 8 bytes of the sector are the caller's.
class ZentriaRevisionTest : public CommandTest,
                            public ::testing::WithParamInterface<DriveTransport> {};

TEST_P(ZentriaRevisionTest, ReadsEightBytes) {
    // Exactly eight characters, filling the field, so the comparison below leaves no byte
    // unchecked.
    description.extra["zentria_revision"] = "E1642A07";
    setTransport(description, GetParam());
    openDrive();
    // Four bytes longer than the result and filled with a marker, so a copy of more than 8 bytes
    // would overwrite the tail and be noticed.
    uint8_t out[12];
    std::memset(out, 0x5A, sizeof out);
    ASSERT_TRUE(commands.GetZentriaRevision(handle, out));
    EXPECT_EQ(Bytes(out, out + 8), Bytes({'E', '1', '6', '4', '2', 'A', '0', '7'}));
    EXPECT_EQ(Bytes(out + 8, out + 12), Bytes(4, 0x5A)) << "only 8 bytes are written";
}

// On ATA the sector comes back through the direct form's buffer, on SCSI inline behind the header;
// the caller must see the same eight bytes.
INSTANTIATE_TEST_SUITE_P(BothForms, ZentriaRevisionTest,
                         ::testing::Values(TransportAta, TransportScsi));

// INQUIRY asks for 60 bytes into a sector: the caller gets the whole sector,
// the standard data at its start and zeros behind what the drive returned.
TEST_F(FixedWireTest, IdentifyDataHandsOverTheSector) {
    openDrive();
    // The filler differs from zero, so the zeros expected at the end must have been written by the
    // command.
    Bytes out(512, 0x77);
    ASSERT_TRUE(commands.GetIdentifyData(handle, out.data()));
    // Standard INQUIRY data has the vendor at byte 8, padded with spaces to 8 characters, and the
    // product name at byte 16.
    EXPECT_EQ(slice(out, 8, 8), Bytes({'A', 'T', 'A', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(slice(out, 16, 10), Bytes({'T', 'E', 'S', 'T', ' ', 'M', 'O', 'D', 'E', 'L'}));
    // 60 + 452 = 512: everything behind the requested length, up to the end of the sector.
    EXPECT_EQ(slice(out, 60, 452), Bytes(452, 0));
}

} // namespace
