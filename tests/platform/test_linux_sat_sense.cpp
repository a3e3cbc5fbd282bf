// The registers a SAT translator returns in sense data, read by the pure
// decoder of the SG_IO back end, and whether they are the drive's answer: the
// answers Debian 12's kernels gave in QEMU guests, both fixed-format layouts,
// and every cut of them.
#include "platform/linux/SatSense.h"
#include "test_linux_measured_sense.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using linuxdrives::sat::AtaAnswer;
using linuxdrives::sat::ataAnswerOf;
using linuxdrives::sat::ReturnedRegisters;
using linuxdrives::sat::returnedRegisters;
using Bytes = std::vector<uint8_t>;
namespace measured = linuxtest::measured;

struct Expected {
    uint8_t error, count, lbaLow, lbaMid, lbaHigh, device, status;
    bool extend;
};

struct SenseCase {
    const char* name;
    Bytes sense;
    bool hasRegisters;
    Expected registers;
    AtaAnswer answer;
};

// Layouts and outcomes, most of them seen on Debian 12's 6.1, some
// constructed beside them.
const SenseCase kCases[] = {
    // 6.1, AHCI: IDENTIFY with CK_COND, ABORTED COMMAND with the data
    // phase's Status 58h (DRQ) at byte 9: no answer of the drive.
    {"AhciCkCondOnDataIn",
     measured::kIdentifyCkCond61Ahci,
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x58, false},
     AtaAnswer::None},
    // 6.1: an aborted SMART WRITE LOG, the drive's own refusal.
    {"AbortedOlderKernelLayout",
     measured::kSmartWriteLogAborted61,
     true,
     {0x04, 0x01, 0xE0, 0x00, 0x00, 0xA0, 0x41, false},
     AtaAnswer::Refused},
    // 6.1, PIIX: hdparm -I's aborted 48-bit command, the EXTEND flag at byte 16.
    {"Aborted48BitOlderKernelLayout",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x41, 0xE0, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x80, 0x00},
     true,
     {0x04, 0x01, 0x00, 0x00, 0x00, 0xE0, 0x41, true},
     AtaAnswer::Refused},
    // SAT's layout with a Status that lacks DRDY (Error 04h, Status 01h):
    // bytes 8-11 hold LBA and flags, not registers (they would read as
    // Error 00h, Status 50h: a failed command taken for a completed one).
    {"SatLayoutStatusWithoutDrdy",
     {0xF0, 0x00, 0x0B, 0x04, 0x01, 0x40, 0x00, 0x0A, 0x00, 0x50, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x50, 0x4F, 0xC2, 0x40, 0x01, false},
     AtaAnswer::Refused},
    // VALID alone decides where INFORMATION is all zero: SAT's layout, read
    // from bytes 3-6 even though bytes 8-11 would look like registers.
    {"ValidBitWithZeroInformation",
     {0xF0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x51, 0x04, 0x00, 0x00, 0x1D, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x00, 0x00, 0x51, 0x04, 0x00, 0x00, 0x00, false},
     AtaAnswer::Completed},
    // A translator that writes SAT's layout without VALID: INFORMATION is
    // not zero, so it is SAT's.
    {"SatLayoutWithoutValid",
     {0x70, 0x00, 0x0B, 0x04, 0x41, 0xA0, 0x01, 0x0A, 0x00, 0xE0, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x01, 0xE0, 0x4F, 0xC2, 0xA0, 0x41, false},
     AtaAnswer::Refused},
    // Deferred sense reads the same.
    {"SatLayoutDeferred",
     {0xF1, 0x00, 0x0B, 0x04, 0x51, 0x40, 0x00, 0x0A, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x00, 0x4F, 0xC2, 0x40, 0x51, false},
     AtaAnswer::Refused},
    // A 48-bit command in the older layout: the EXTEND flag at byte 16.
    {"OlderKernelLayoutExtend",
     {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x51, 0x40, 0x02, 0x00, 0x00, 0x00,
      0x00, 0x80, 0x10},
     true,
     {0x04, 0x02, 0x10, 0x00, 0x00, 0x40, 0x51, true},
     AtaAnswer::Refused},
    // INFORMATION set: SAT's layout, whatever bytes 8-11 hold.
    {"InformationDecidesTheLayout",
     {0x70, 0x00, 0x0B, 0x04, 0x51, 0x40, 0x00, 0x0A, 0x80, 0x50, 0x4F, 0xC2, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x50, 0x4F, 0xC2, 0x40, 0x51, true},
     AtaAnswer::Refused},
    // 6.1: CK_COND on a command without data that completed, descriptor format.
    {"DescriptorCompleted",
     {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x50},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, false},
     AtaAnswer::Completed},
    // The same answer in fixed format.
    {"FixedCompleted",
     {0x70, 0x00, 0x01, 0x00, 0x50, 0xA0, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, false},
     AtaAnswer::Completed},
    // ATA PASS-THROUGH INFORMATION AVAILABLE only under RECOVERED ERROR, and
    // RECOVERED ERROR only with it.
    {"InformationAvailableUnderAbortedCommand",
     {0x72, 0x0B, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x50},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, false},
     AtaAnswer::None},
    {"RecoveredErrorOfAnotherCode",
     {0x72, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x50},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50, false},
     AtaAnswer::None},
    // A device fault is the drive's refusal as ERR is.
    {"DeviceFault",
     {0x72, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x60},
     true,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x60, false},
     AtaAnswer::Refused},
    // With BSY set no other Status bit means anything: no answer.
    {"BusyStatusWithErr",
     {0xF0, 0x00, 0x0B, 0x04, 0xD1, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD1, false},
     AtaAnswer::None},
    {"FixedBusyStatus",
     {0x70, 0x00, 0x0B, 0x00, 0xD0, 0x00, 0x00, 0x0A, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xD0, false},
     AtaAnswer::None},
    // A translator's refusal: fixed sense has its register places all the
    // same, and they hold no answer.
    {"FixedIllegalRequest",
     {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,
      0x00, 0x00, 0x00},
     true,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, false},
     AtaAnswer::None},
    {"DescriptorIllegalRequest",
     {0x72, 0x05, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00},
     false,
     {},
     AtaAnswer::None},
    {"UnknownResponseCode",
     {0x7F, 0x00, 0x0B, 0x04, 0x51, 0x00, 0x00, 0x0A, 0x04, 0x51, 0x00, 0x00, 0x00, 0x00},
     false,
     {},
     AtaAnswer::None},
};

// Every buffer measured on Debian 12's kernels (test_linux_measured_sense.h).
const SenseCase kMeasured[] = {
    {"K61AhciCheckPowerModeCompleted",
     measured::kCheckPowerModeAhci,
     true,
     {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x50, false},
     AtaAnswer::Completed},
    {"K61AhciSmartUnknownFeatureAborted",
     measured::kSmartAborted61Ahci,
     true,
     {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, false},
     AtaAnswer::Refused},
    {"K61AhciReadPastTheEndAborted",
     measured::kReadAborted61Ahci,
     true,
     {0x04, 0x08, 0xB0, 0x00, 0x00, 0x40, 0x41, true},
     AtaAnswer::Refused},
    // The registers were never filled in by the drive: Error 00h, Status 40h.
    {"K61AhciReadTimedOut",
     measured::kReadTimedOut61Ahci,
     true,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, false},
     AtaAnswer::None},
    {"K612AhciSmartUnknownFeatureAborted",
     measured::kSmartAborted612Ahci,
     true,
     {0x04, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0x41, false},
     AtaAnswer::Refused},
    {"K612AhciReadPastTheEndAborted",
     measured::kReadAborted612Ahci,
     true,
     {0x04, 0x08, 0xB0, 0x44, 0xF2, 0x40, 0x41, true},
     AtaAnswer::Refused},
    // No registers at all: VALID clear and INFORMATION zero read as the
    // older layout, whose Status 00h is no answer either (AHCI and PIIX).
    {"K612ReadTimedOut",
     measured::kReadTimedOut612,
     true,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, false},
     AtaAnswer::None},
    {"K61PiixCheckPowerModeCompleted",
     measured::kCheckPowerModePiix,
     true,
     {0x00, 0xFF, 0x00, 0x00, 0x00, 0xB0, 0x50, false},
     AtaAnswer::Completed},
    {"K61PiixSmartUnknownFeatureAborted",
     measured::kSmartAborted61Piix,
     true,
     {0x04, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x41, false},
     AtaAnswer::Refused},
    {"K61PiixReadPastTheEndAborted",
     measured::kReadAborted61Piix,
     true,
     {0x04, 0x08, 0xB0, 0x00, 0x00, 0xF0, 0x41, true},
     AtaAnswer::Refused},
    // The registers of the command before, its Error cleared: stale.
    {"K61PiixReadTimedOut",
     measured::kReadTimedOut61Piix,
     true,
     {0x00, 0x08, 0xB0, 0x00, 0x00, 0xF0, 0x40, true},
     AtaAnswer::None},
    {"K61PiixReadTimedOutAfterAnotherCommand",
     measured::kReadTimedOut61PiixAfterAnother,
     true,
     {0x00, 0x00, 0x01, 0x00, 0x00, 0xE0, 0x40, false},
     AtaAnswer::None},
    {"K612PiixSmartUnknownFeatureAborted",
     measured::kSmartAborted612Piix,
     true,
     {0x04, 0x00, 0x00, 0x4F, 0xC2, 0xB0, 0x41, false},
     AtaAnswer::Refused},
    {"K612PiixReadPastTheEndAborted",
     measured::kReadAborted612Piix,
     true,
     {0x04, 0x08, 0xB0, 0x44, 0xF2, 0xF0, 0x41, true},
     AtaAnswer::Refused},
    {"K612SmartLogE0hAborted",
     measured::kSmartLogAborted612,
     true,
     {0x04, 0x01, 0xE0, 0x4F, 0xC2, 0x00, 0x41, false},
     AtaAnswer::Refused},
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

TEST_P(SatSense, SaysWhetherTheDriveAnswered) {
    const SenseCase& c = GetParam();
    ReturnedRegisters r;
    EXPECT_EQ(ataAnswerOf(c.sense.data(), c.sense.size(), r), c.answer);
    if (c.answer != AtaAnswer::None) {
        EXPECT_EQ(r.status, c.registers.status);
    }
}

// Every cut of every answer lies in a buffer of exactly its size, so that a
// read past the end is caught by the address sanitizer. Fixed format needs
// its registers (12 bytes) and, for CK_COND's answer, its ASCQ (14); a cut
// descriptor gives nothing.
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
        const AtaAnswer answer = ataAnswerOf(n ? cut.get() : nullptr, n, r);
        if (!found || (c.answer == AtaAnswer::Completed && n < 14))
            EXPECT_EQ(answer, AtaAnswer::None) << n << " bytes";
        else
            EXPECT_EQ(answer, c.answer) << n << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SatSense, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(MeasuredOnDebian12, SatSense, ::testing::ValuesIn(kMeasured),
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
