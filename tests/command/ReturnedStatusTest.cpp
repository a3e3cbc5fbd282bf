// Whether a drive took a command that changes it: the fixed-purpose
// commands report only that the request went through, and the caller reads
// the drive's answer from its frame (or, for the Zentria download's ATA form,
// from the returned Status register the command hands back). A refusal comes
// from the drive itself (a drive that does not know the command) or from the
// simulated drive's Error-register fault.
#include "FixedCommandCases.h"

#include "command/ReturnedStatus.h"

namespace {

using namespace fixedtest;
using simulated::Fault;
using simulated::FaultMatch;

using Call = bool (*)(DriveCommands& c, HANDLE h, uint8_t* frame, uint32_t frameSize);

// The drive: one of the maker's (which takes the command), one of another
// maker (which does not know it), or the maker's with an Error-register fault.
enum class Drive { Takes, Foreign, Fault };

struct StatusCase {
    const char* label;
    DriveTransport transport;
    uint32_t frameBytes;
    Call call;
    DWORD code;
    Drive drive;
    bool refused;
    uint8_t error; // ATA: the returned Error register
};

// A reset answers with the drive's signature: Error holds the diagnostic code
// 01h ("no error") with ERR clear.
constexpr uint8_t kResetSignatureError = 0x01;

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label;
}

// The erase in the program's order: PREPARE, then UNIT in the same frame.
bool unitAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureErasePrepareAta(h, f, n) && c.SecureEraseUnitAta(h, f, n);
}
bool prepareAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureErasePrepareAta(h, f, n);
}
bool unitScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.SecureErasePrepareScsi(h, f, n) && c.SecureEraseUnitScsi(h, f, n);
}
bool writeFormat(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    const uint8_t sector[512] = {};
    return c.WriteFormatRequest(h, sector, f, n);
}
bool microAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadMicrocodeAta(h, f, n, 2, 0);
}
bool microScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadMicrocodeScsi(h, f, n, 2, 0);
}
bool resetAta(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.ResetAfterDownloadAta(h, f, n);
}
bool resetScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.ResetAfterDownloadScsi(h, f, n);
}
bool merin(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadMerinMicrocode(h, f, n, n - 44);
}
bool bios(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadBiosToDrive(h, f, n, n - 44);
}
bool zentriaScsi(DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
    return c.DownloadZentriaMicrocode(h, f, n, 1, 0, 0, 1, false);
}

constexpr DriveTransport A = TransportAta;
constexpr DriveTransport S = TransportScsi;
constexpr uint8_t kAbort = 0x04;

// clang-format off
const StatusCase kCases[] = {
    {"SecureEraseUnitAta taken", A, 552, unitAta, IOCTL_ATA_PASS_THROUGH, Drive::Takes, false, 0},
    {"SecureEraseUnitAta fault", A, 552, unitAta, IOCTL_ATA_PASS_THROUGH, Drive::Fault, true, kAbort},
    {"SecureErasePrepareAta fault", A, 552, prepareAta, IOCTL_ATA_PASS_THROUGH, Drive::Fault, true, kAbort},
    {"SecureEraseUnitScsi taken", S, 556, unitScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"SecureEraseUnitScsi fault", S, 556, unitScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Fault, true, 0},
    {"WriteFormatRequest fault", A, 552, writeFormat, IOCTL_ATA_PASS_THROUGH, Drive::Fault, true, kAbort},
    {"DownloadMicrocodeAta taken", A, 40 + 1024, microAta, IOCTL_ATA_PASS_THROUGH, Drive::Takes, false, 0},
    {"DownloadMicrocodeAta foreign", A, 40 + 1024, microAta, IOCTL_ATA_PASS_THROUGH, Drive::Foreign, true, kAbort},
    {"DownloadMicrocodeAta fault", A, 40 + 1024, microAta, IOCTL_ATA_PASS_THROUGH, Drive::Fault, true, kAbort},
    {"DownloadMicrocodeScsi taken", S, 44 + 1024, microScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"DownloadMicrocodeScsi foreign", S, 44 + 1024, microScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Foreign, true, 0},
    {"ResetAfterDownloadAta taken", A, 40, resetAta, IOCTL_ATA_PASS_THROUGH, Drive::Takes, false, kResetSignatureError},
    {"ResetAfterDownloadAta foreign", A, 40, resetAta, IOCTL_ATA_PASS_THROUGH, Drive::Foreign, true, kAbort},
    {"ResetAfterDownloadScsi taken", S, 44, resetScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"ResetAfterDownloadScsi fault", S, 44, resetScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Fault, true, 0},
    {"DownloadMerinMicrocode taken", S, 44 + 2000, merin, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"DownloadMerinMicrocode foreign", S, 44 + 2000, merin, IOCTL_SCSI_PASS_THROUGH, Drive::Foreign, true, 0},
    {"DownloadMerinMicrocode fault", S, 44 + 2000, merin, IOCTL_SCSI_PASS_THROUGH, Drive::Fault, true, 0},
    {"DownloadBiosToDrive taken", S, 44 + 94208, bios, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"DownloadBiosToDrive foreign", S, 44 + 94208, bios, IOCTL_SCSI_PASS_THROUGH, Drive::Foreign, true, 0},
    {"DownloadBiosToDrive fault", S, 44 + 94208, bios, IOCTL_SCSI_PASS_THROUGH, Drive::Fault, true, 0},
    {"DownloadZentriaMicrocode SCSI taken", S, 44 + 512, zentriaScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Takes, false, 0},
    {"DownloadZentriaMicrocode SCSI foreign", S, 44 + 512, zentriaScsi, IOCTL_SCSI_PASS_THROUGH, Drive::Foreign, true, 0},
};
// clang-format on

class ReturnedStatusTest : public CommandTest, public ::testing::WithParamInterface<StatusCase> {
protected:
    void prepareDrive(DriveTransport transport, Drive kind, DWORD code) {
        setTransport(description, transport);
        // Security supported, not enabled, not frozen: a drive that can be erased.
        description.identify = simulated::IdentifyBuilder()
                                   .model("TEST MODEL 256GB")
                                   .serial("SIM0000001")
                                   .firmware("T1.0")
                                   .sectors(500118192)
                                   .word(128, 0x0001)
                                   .build();
        if (kind != Drive::Foreign) {
            description.extra["platform"] = "hx"; // takes firmware without an unlock
            description.extra["bios_version"] = "1.0.3";
            description.extra["bios_id"] = "1021";
        }
        openDrive();
        if (kind == Drive::Fault) {
            FaultMatch match;
            match.ioctl = code;
            Fault fault;
            fault.kind = Fault::ErrorRegister;
            fault.errorRegister = kAbort;
            drive->addFault(match, fault);
        }
    }
};

TEST_P(ReturnedStatusTest, CallerSeesWhetherTheDriveTookTheCommand) {
    const StatusCase& c = GetParam();
    prepareDrive(c.transport, c.drive, c.code);
    Bytes frame(c.frameBytes, 0);
    // The request goes through whatever the drive answers.
    ASSERT_TRUE(c.call(commands, handle, frame.data(), c.frameBytes));
    EXPECT_EQ(DriveRefused(frame.data(), c.transport), c.refused);
    if (c.transport == TransportAta) {
        EXPECT_EQ(ReturnedAtaError(frame.data()), c.error);
        EXPECT_EQ(ReturnedAtaStatus(frame.data()) & 0x01, c.refused ? 1 : 0) << "ERR";
    } else {
        EXPECT_EQ(ReturnedScsiStatus(frame.data()),
                  c.refused ? SCSISTAT_CHECK_CONDITION : SCSISTAT_GOOD);
    }
}

INSTANTIATE_TEST_SUITE_P(ChangingCommands, ReturnedStatusTest, ::testing::ValuesIn(kCases));

// The ATA form of the Zentria download uses a structure of its own: the
// returned Status register comes back through the optional argument.
struct ZentriaErrorCase {
    const char* label;
    Drive drive;
    uint8_t status;
};

void PrintTo(const ZentriaErrorCase& c, std::ostream* os) {
    *os << c.label;
}

constexpr uint8_t kStatusTaken = 0x50;   // DRDY | DSC
constexpr uint8_t kStatusAborted = 0x41; // DRDY | ERR

const ZentriaErrorCase kZentriaCases[] = {
    {"taken", Drive::Takes, kStatusTaken},
    {"foreign", Drive::Foreign, kStatusAborted},
    {"fault", Drive::Fault, kStatusAborted},
};

class ZentriaErrorTest : public CommandTest,
                         public ::testing::WithParamInterface<ZentriaErrorCase> {};

TEST_P(ZentriaErrorTest, ReturnedStatusRegister) {
    const ZentriaErrorCase& c = GetParam();
    setTransport(description, TransportAta);
    if (c.drive != Drive::Foreign)
        description.extra["platform"] = "hx";
    openDrive();
    if (c.drive == Drive::Fault) {
        FaultMatch match;
        match.ioctl = IOCTL_ATA_PASS_THROUGH_DIRECT;
        Fault fault;
        fault.kind = Fault::ErrorRegister;
        fault.errorRegister = kAbort;
        drive->addFault(match, fault);
    }
    Bytes segment(512, 0x11);
    uint8_t returnedStatus = 0x99;
    ASSERT_TRUE(commands.DownloadZentriaMicrocode(handle, segment.data(), 512, 1, 0, 0, 1, false,
                                                  &returnedStatus));
    EXPECT_EQ(returnedStatus, c.status);
    EXPECT_EQ(AtaStatusRefused(returnedStatus), c.drive != Drive::Takes);
    // Without the argument the command behaves the same.
    EXPECT_TRUE(commands.DownloadZentriaMicrocode(handle, segment.data(), 512, 1, 0, 0, 1, false));
}

INSTANTIATE_TEST_SUITE_P(AtaForm, ZentriaErrorTest, ::testing::ValuesIn(kZentriaCases));

TEST(DriveRefused, NothingSentCountsAsRefused) {
    uint8_t frame[44] = {};
    EXPECT_TRUE(DriveRefused(nullptr, TransportAta));
    EXPECT_TRUE(DriveRefused(frame, TransportUnknown));
    EXPECT_FALSE(DriveRefused(frame, TransportAta));
    EXPECT_FALSE(DriveRefused(frame, TransportScsi));
}

// The ATA rule reads Status alone: ERR or DF is a refusal, and the Error
// register counts only with ERR (a reset's signature leaves 01h there).
struct RegisterCase {
    const char* label;
    uint8_t error;
    uint8_t status;
    bool refused;
};

void PrintTo(const RegisterCase& c, std::ostream* os) {
    *os << c.label;
}

const RegisterCase kRegisterCases[] = {
    {"completed", 0x00, 0x50, false},         {"reset signature", 0x01, 0x50, false},
    {"Error without ERR", 0x10, 0x50, false}, {"ERR with ABRT", 0x04, 0x41, true},
    {"ERR with DSC", 0x04, 0x51, true},       {"ERR without Error bits", 0x00, 0x51, true},
    {"device fault", 0x00, 0x60, true},       {"busy ready", 0x00, 0x40, false},
};

class AtaRegisterRuleTest : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(AtaRegisterRuleTest, StatusDecides) {
    const RegisterCase& c = GetParam();
    uint8_t frame[40] = {};
    frame[32] = c.error;
    frame[38] = c.status;
    EXPECT_EQ(DriveRefused(frame, TransportAta), c.refused);
    EXPECT_EQ(AtaStatusRefused(c.status), c.refused);
}

INSTANTIATE_TEST_SUITE_P(Registers, AtaRegisterRuleTest, ::testing::ValuesIn(kRegisterCases));

} // namespace
