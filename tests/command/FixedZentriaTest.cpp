// The segmented microcode download of Zentria-platform drives: the
// subcommand each segment's place chooses on either transport with either
// special flag, and the block count and segment index in their registers,
// read from the drive's request record.
#include "FixedCommandCases.h"

namespace {

using namespace fixedtest;

struct SegmentCase {
    DriveTransport transport;
    bool special;
    uint32_t blocks;
    int index;
    int count;
    // Expected registers.
    uint8_t features;
    uint8_t countRegister;
    uint8_t lbaLow;
    uint8_t lbaHigh;
};

void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << (c.transport == TransportScsi ? "SCSI" : "ATA") << (c.special ? " special" : "")
        << " blocks " << c.blocks << " segment " << c.index << " of " << c.count;
}

constexpr DriveTransport S = TransportScsi;
constexpr DriveTransport A = TransportAta;

const SegmentCase kCases[] = {
    // A single-segment image: F1h, except ATA with the special flag: F3h.
    {S, false, 1, 0, 1, 0xF1, 0x01, 0x00, 0x00},
    {S, true, 1, 0, 1, 0xF1, 0x01, 0x00, 0x00},
    {A, false, 1, 0, 1, 0xF1, 0x01, 0x00, 0x00},
    {A, true, 1, 0, 1, 0xF3, 0x01, 0x00, 0x00},
    // Three segments: F1h, 03h, F3h; ATA with the special flag F1h, F0h, F2h.
    {S, false, 3, 0, 3, 0xF1, 0x03, 0x00, 0x00},
    {S, false, 3, 1, 3, 0x03, 0x03, 0x00, 0x01},
    {S, false, 3, 2, 3, 0xF3, 0x03, 0x00, 0x02},
    {S, true, 3, 0, 3, 0xF1, 0x03, 0x00, 0x00},
    {S, true, 3, 1, 3, 0x03, 0x03, 0x00, 0x01},
    {S, true, 3, 2, 3, 0xF3, 0x03, 0x00, 0x02},
    {A, false, 3, 0, 3, 0xF1, 0x03, 0x00, 0x00},
    {A, false, 3, 1, 3, 0x03, 0x03, 0x00, 0x01},
    {A, false, 3, 2, 3, 0xF3, 0x03, 0x00, 0x02},
    {A, true, 3, 0, 3, 0xF1, 0x03, 0x00, 0x00},
    {A, true, 3, 1, 3, 0xF0, 0x03, 0x00, 0x01},
    {A, true, 3, 2, 3, 0xF2, 0x03, 0x00, 0x02},
    // 256 blocks: count 00h, LBA low 01h; segment index 2 in LBA high.
    {S, false, 256, 2, 3, 0xF3, 0x00, 0x01, 0x02},
    {A, true, 256, 2, 3, 0xF2, 0x00, 0x01, 0x02},
    {A, false, 256, 0, 2, 0xF1, 0x00, 0x01, 0x00},
    {S, true, 256, 1, 3, 0x03, 0x00, 0x01, 0x01},
    // Two segments: first and last, no middle.
    {A, true, 135, 1, 2, 0xF2, 0x87, 0x00, 0x01},
};

class FixedZentriaTest : public CommandTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(FixedZentriaTest, SubcommandAndRegisters) {
    const SegmentCase& c = GetParam();
    setTransport(description, c.transport);
    openDrive();
    const bool scsiForm = c.transport == TransportScsi;
    const size_t header = scsiForm ? kScsiHeader : 0;
    Bytes buffer = callerFrame(header + c.blocks * 512, header);
    const Bytes before = buffer;

    ASSERT_TRUE(commands.DownloadZentriaMicrocode(handle, buffer.data(),
                                                  static_cast<uint32_t>(buffer.size()), c.blocks,
                                                  777, c.index, c.count, c.special));

    const auto sent = passThroughs(requests());
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& in = sent[0].input;
    if (scsiForm) {
        EXPECT_EQ(sent[0].code, IOCTL_SCSI_PASS_THROUGH);
        ASSERT_EQ(in.size(), header + c.blocks * 512);
        EXPECT_EQ(le32(in, 12), c.blocks * 512) << "DataTransferLength";
        EXPECT_EQ(le32(in, 16), 100u) << "TimeOutValue";
        const Bytes cdb = {0x85, 0x0A,     0x06, 0x00, c.features, 0x00,      c.countRegister,
                           0x00, c.lbaLow, 0x00, 0x00, 0x00,       c.lbaHigh, 0x00,
                           0x92, 0x00};
        EXPECT_EQ(slice(in, 28, 16), cdb);
        EXPECT_EQ(slice(in, 44, c.blocks * 512), slice(before, 44, c.blocks * 512));
    } else {
        EXPECT_EQ(sent[0].code, IOCTL_ATA_PASS_THROUGH_DIRECT);
        ASSERT_EQ(in.size(), kDirectHeader);
        EXPECT_EQ(le16(in, 2), 5) << "AtaFlags: DRDY required and data out";
        EXPECT_EQ(le32(in, 8), c.blocks * 512) << "DataTransferLength";
        EXPECT_EQ(le32(in, 12), 20u) << "TimeOutValue";
        const Bytes taskFile = {c.features, c.countRegister, c.lbaLow, 0x00, c.lbaHigh, 0x40, 0x92,
                                0x00};
        EXPECT_EQ(slice(in, 40, 8), taskFile);
        EXPECT_EQ(sent[0].directData, before) << "the buffer is the segment itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, FixedZentriaTest, ::testing::ValuesIn(kCases));

} // namespace
