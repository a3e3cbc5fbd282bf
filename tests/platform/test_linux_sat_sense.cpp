// The registers a SAT translator returns in sense data, read by the pure
// decoder of the SG_IO back end: the answers Debian 12's kernel gave in a
// QEMU guest, both fixed-format layouts, and every cut of them.
#include "platform/linux/SatSense.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using linuxdrives::sat::ReturnedRegisters;
using linuxdrives::sat::returnedRegisters;
using Bytes = std::vector<uint8_t>;

struct Expected {
    uint8_t error, count, lbaLow, lbaMid, lbaHigh, device, status;
    bool extend;
};

struct SenseCase {
    const char* name;
    Bytes sense;
    bool hasRegisters;
    Expected registers;
};

// Observed on 6.1 (QEMU's AHCI and PIIX disks), and the layouts beside them.
const SenseCase kCases[] = {
    // IDENTIFY with CK_COND through AHCI: ABORTED COMMAND, the data phase's
    // Status 58h at byte 9.
    {"AhciCkCondOnDataIn",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x58, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x58, false}},
    // An aborted SMART WRITE LOG: the older kernels' layout.
    {"AbortedOlderKernelLayout",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x41, 0xA0, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xE0},
     true,
     {0x04, 0x01, 0xE0, 0x00, 0x00, 0xA0, 0x41, false}},
    // hdparm -I's aborted 48-bit command on the same kernel (PIIX): the
    // EXTEND flag at byte 16.
    {"Aborted48BitOlderKernelLayout",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x41, 0xE0, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x80, 0x00},
     true,
     {0x04, 0x01, 0x00, 0x00, 0x00, 0xE0, 0x41, true}},
    // The same in SAT's layout.
    {"AbortedSatLayout",
     {0x70, 0x00, 0x0B, 0x04, 0x41, 0xA0, 0x01, 0x0A, 0x00, 0xE0, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x01, 0xE0, 0x4F, 0xC2, 0xA0, 0x41, false}},
    // Deferred sense reads the same.
    {"AbortedSatLayoutDeferred",
     {0x71, 0x00, 0x0B, 0x04, 0x51, 0x40, 0x00, 0x0A, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x00, 0x4F, 0xC2, 0x40, 0x51, false}},
    // A 48-bit command in the older layout: the EXTEND flag at byte 16.
    {"OlderKernelLayoutExtend",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x51, 0x40, 0x02, 0x00, 0x00, 0x00,
      0x00, 0x80, 0x10},
     true,
     {0x04, 0x02, 0x10, 0x00, 0x00, 0x40, 0x51, true}},
    // SAT's layout wins when both Status places look plausible.
    {"SatLayoutFirst",
     {0x70, 0x00, 0x0B, 0x04, 0x51, 0x40, 0x00, 0x0A, 0x80, 0x50, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x50, 0x4F, 0xC2, 0x40, 0x51, true}},
    // CK_COND on a command without data that completed: descriptor format.
    {"DescriptorCompleted",
     {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x50},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, false}},
    // CHECK CONDITION without registers: a translator's refusal.
    {"FixedIllegalRequest",
     {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,
      0x00, 0x00, 0x00},
     false,
     {}},
    {"DescriptorIllegalRequest", {0x72, 0x05, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}, false, {}},
    // A Status with BSY set, or without DRDY, is no drive's answer.
    {"FixedBusyStatus",
     {0x70, 0x00, 0x0B, 0x00, 0xD0, 0x00, 0x00, 0x0A, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     false,
     {}},
    {"UnknownResponseCode",
     {0x7F, 0x00, 0x0B, 0x04, 0x51, 0x00, 0x00, 0x0A, 0x04, 0x51, 0x00, 0x00, 0x00, 0x00},
     false,
     {}},
};

class SatSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(SatSense, GivesTheDrivesRegisters) {
    const SenseCase& c = GetParam();
    ReturnedRegisters r;
    ASSERT_EQ(returnedRegisters(c.sense.data(), c.sense.size(), r), c.hasRegisters);
    if (!c.hasRegisters)
        return;
    const Expected& e = c.registers;
    EXPECT_EQ(r.error, e.error);
    EXPECT_EQ(r.count, e.count);
    EXPECT_EQ(r.lbaLow, e.lbaLow);
    EXPECT_EQ(r.lbaMid, e.lbaMid);
    EXPECT_EQ(r.lbaHigh, e.lbaHigh);
    EXPECT_EQ(r.device, e.device);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.extend, e.extend);
}

// Every cut of every answer lies in a buffer of exactly its size, so that a
// read past the end is caught by the address sanitizer. Fixed format needs
// its registers (12 bytes); a cut descriptor gives nothing.
TEST_P(SatSense, ReadsNoBytePastACutAnswer) {
    const SenseCase& c = GetParam();
    for (size_t n = 0; n < c.sense.size(); ++n) {
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        std::copy(c.sense.begin(), c.sense.begin() + n, cut.get());
        ReturnedRegisters r;
        const bool found = returnedRegisters(n ? cut.get() : nullptr, n, r);
        const bool fixed = (c.sense[0] & 0x7E) == 0x70;
        if (!c.hasRegisters || n < 12 || !fixed)
            EXPECT_FALSE(found) << n << " bytes";
        else
            EXPECT_TRUE(found) << n << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(ObservedAndLayouts, SatSense, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SatSenseBounds, DescriptorLengthBeyondTheBytesIsCut) {
    // The additional length claims more than was written: only what is there counts.
    const Bytes sense = {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0xF0, 0x09, 0x0C, 0x00};
    ReturnedRegisters r;
    EXPECT_FALSE(returnedRegisters(sense.data(), sense.size(), r));
}

TEST(SatSenseBounds, ZeroLengthDescriptorsDoNotLoop) {
    Bytes sense = {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x08,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ReturnedRegisters r;
    EXPECT_FALSE(returnedRegisters(sense.data(), sense.size(), r));
}

} // namespace
