// The failure paths of the fixed-purpose commands: the error line of each
// command with its number base, the guards that refuse a caller's frame too
// small for what the command sends (or a missing buffer) before anything is
// sent, numbers that do not fit their registers, and the transport that
// leaves nothing to send.
#include "FixedCommandCases.h"

namespace {

using namespace fixedtest;
using simulated::Fault;
using simulated::FaultMatch;

using Call = bool (*)(DriveCommands& c, HANDLE h, uint8_t* frame, uint32_t frameSize);

constexpr int kDecimal = 10;
constexpr int kBase15 = 15;

// The numbers as each base writes them (written out, not computed).
struct Number {
    DWORD value;
    const char* decimal;
    const char* base15;
};
constexpr Number kIoDevice{ERROR_IO_DEVICE, "1117", "4e7"};
constexpr Number kInsufficientBuffer{ERROR_INSUFFICIENT_BUFFER, "122", "82"};
constexpr Number kInvalidParameter{ERROR_INVALID_PARAMETER, "87", "5c"};

QString line(const char* text, int base, const Number& n) {
    return QString::fromLatin1(text) + QString::fromLatin1(base == kBase15 ? n.base15 : n.decimal) +
           "\r\n";
}

struct MethodCase {
    const char* label;
    DriveTransport drive;
    DWORD code;
    // The smallest caller's frame (header and data); 0: the command's own frame.
    uint32_t minimumFrame;
    Call call;
    const char* text;
    int base;
};

void PrintTo(const MethodCase& c, std::ostream* os) {
    *os << c.label;
}

// clang-format off
const MethodCase kMethods[] = {
    {"GetZentriaRevision SCSI", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 0,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t) { return c.GetZentriaRevision(h, f); },
     "GetZentriaRevision fail ", kDecimal},
    {"GetZentriaRevision ATA", TransportAta, IOCTL_ATA_PASS_THROUGH_DIRECT, 0,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t) { return c.GetZentriaRevision(h, f); },
     "GetZentriaRevision fail ", kDecimal},
    {"GetIdentifyData", TransportAta, IOCTL_SCSI_PASS_THROUGH, 0,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t) { return c.GetIdentifyData(h, f); },
     "GetIdentifyData fail ", kDecimal},
    {"GetVestralinBIOSId", TransportAta, IOCTL_SCSI_PASS_THROUGH, 0,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t) { return c.GetVestralinBIOSId(h, f); },
     "GetVestralinBIOSId fail ", kDecimal},
    {"WriteFormatRequest", TransportAta, IOCTL_ATA_PASS_THROUGH, 552,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         const uint8_t s[512] = {}; return c.WriteFormatRequest(h, s, f, n); },
     "WriteFormat ERROR Format write request ioctl fail ", kDecimal},
    {"SecureErasePrepareAta", TransportAta, IOCTL_ATA_PASS_THROUGH, 40,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.SecureErasePrepareAta(h, f, n); },
     "SecureErase ERROR prep ioctl fail ", kDecimal},
    {"SecureEraseUnitAta", TransportAta, IOCTL_ATA_PASS_THROUGH, 552,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.SecureEraseUnitAta(h, f, n); },
     "SecureErase ERROR erase unit ioctl fail ", kDecimal},
    {"SecureErasePrepareScsi", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 556,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.SecureErasePrepareScsi(h, f, n); },
     "SecureErase ERROR prep ioctl fail ", kDecimal},
    {"SecureEraseUnitScsi", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 556,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.SecureEraseUnitScsi(h, f, n); },
     "SecureErase ERROR erase unit ioctl fail ", kDecimal},
    {"DownloadMerinMicrocode", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 44 + 1000,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.DownloadMerinMicrocode(h, f, n, 1000); },
     "Download Merin Microcode ERROR ioctl fail ", kDecimal},
    {"DownloadBiosToDrive", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 44 + 94208,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.DownloadBiosToDrive(h, f, n, 94208); },
     "Download BIOS to drive ERROR ioctl fail ", kDecimal},
    {"DownloadMicrocodeAta", TransportAta, IOCTL_ATA_PASS_THROUGH, 40 + 64 * 512,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.DownloadMicrocodeAta(h, f, n, 64, 128); },
     "DownloadMicrocode ERROR ioctl fail", kBase15},
    {"DownloadMicrocodeScsi", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 44 + 64 * 512,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.DownloadMicrocodeScsi(h, f, n, 64, 128); },
     "DownloadMicrocode ERROR ioctl fail", kDecimal},
    {"ResetAfterDownloadScsi", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 44,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.ResetAfterDownloadScsi(h, f, n); },
     "Reset after download microcode failed. ERROR ioctl fail", kDecimal},
    {"ResetAfterDownloadAta", TransportAta, IOCTL_ATA_PASS_THROUGH, 40,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) { return c.ResetAfterDownloadAta(h, f, n); },
     "Reset after download microcode failed. ERROR ioctl fail ", kDecimal},
    {"DownloadZentriaMicrocode SCSI", TransportScsi, IOCTL_SCSI_PASS_THROUGH, 44 + 3 * 512,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadZentriaMicrocode(h, f, n, 3, 0, 0, 1, false); },
     "Download Zentria Microcode ERROR SCSI fail ", kDecimal},
    {"DownloadZentriaMicrocode ATA", TransportAta, IOCTL_ATA_PASS_THROUGH_DIRECT, 3 * 512,
     [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadZentriaMicrocode(h, f, n, 3, 0, 0, 1, false); },
     "Download Zentria Microcode ERROR SATA fail ", kDecimal},
    {"SmartEnableAta", TransportAta, IOCTL_ATA_PASS_THROUGH, 0,
     [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) { return c.SmartEnableAta(h); },
     "SmartEnable ERROR ioctl fail ", kDecimal},
};
// clang-format on

class FixedFailureTest : public CommandTest, public ::testing::WithParamInterface<MethodCase> {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        setTransport(description, GetParam().drive);
        openDrive();
    }
    // The log after the transport's own lines: the command's line is the last.
    void expectLastLine(const QString& expected) {
        const QString text = logText();
        EXPECT_TRUE(text.endsWith(expected)) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromLatin1(GetParam().text)), 1) << text.toStdString();
    }
    size_t sentCount() { return passThroughs(requests()).size(); }
};

TEST_P(FixedFailureTest, FailedRequestWritesTheLineInTheCommandsBase) {
    const MethodCase& c = GetParam();
    FaultMatch match;
    match.ioctl = c.code;
    Fault fault;
    fault.kind = Fault::FailRequest;
    fault.windowsError = kIoDevice.value;
    drive->addFault(match, fault);
    // Own-frame reads hand their output buffer here; it stays as it was.
    Bytes frame(c.minimumFrame > 0 ? c.minimumFrame : 512, 0x5A);
    const Bytes before = frame;
    EXPECT_FALSE(c.call(commands, handle, frame.data(), static_cast<uint32_t>(frame.size())));
    EXPECT_EQ(sentCount(), 1u);
    expectLastLine(line(c.text, c.base, kIoDevice));
    if (c.minimumFrame == 0) {
        EXPECT_EQ(frame, before) << "an output buffer is written only on success";
    }
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, FixedFailureTest, ::testing::ValuesIn(kMethods));

// The methods that take a buffer from the caller, and those whose frame the
// caller provides.
std::vector<MethodCase> methodsWith(bool (*keep)(const MethodCase&)) {
    std::vector<MethodCase> out;
    for (const MethodCase& c : kMethods)
        if (keep(c))
            out.push_back(c);
    return out;
}
bool takesBuffer(const MethodCase& c) {
    return std::string(c.label) != "SmartEnableAta";
}
bool takesFrame(const MethodCase& c) {
    return c.minimumFrame > 0;
}

using FixedBufferTest = FixedFailureTest;
using FixedFrameSizeTest = FixedFailureTest;

TEST_P(FixedBufferTest, MissingBufferIsRefusedBeforeAnythingIsSent) {
    const MethodCase& c = GetParam();
    EXPECT_FALSE(c.call(commands, handle, nullptr, c.minimumFrame));
    EXPECT_EQ(sentCount(), 0u);
    expectLastLine(line(c.text, c.base, kInvalidParameter));
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, FixedBufferTest,
                         ::testing::ValuesIn(methodsWith(takesBuffer)));

TEST_P(FixedFrameSizeTest, FrameOneByteShortIsRefusedBeforeAnythingIsSent) {
    const MethodCase& c = GetParam();
    Bytes frame(c.minimumFrame, 0);
    EXPECT_FALSE(c.call(commands, handle, frame.data(), c.minimumFrame - 1));
    EXPECT_EQ(sentCount(), 0u);
    expectLastLine(line(c.text, c.base, kInsufficientBuffer));
}

TEST_P(FixedFrameSizeTest, FrameOfTheExactSizeIsSent) {
    const MethodCase& c = GetParam();
    Bytes frame(c.minimumFrame, 0);
    EXPECT_TRUE(c.call(commands, handle, frame.data(), c.minimumFrame));
    EXPECT_EQ(sentCount(), 1u);
    EXPECT_FALSE(logText().contains(QString::fromLatin1(c.text)));
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, FixedFrameSizeTest,
                         ::testing::ValuesIn(methodsWith(takesFrame)));

// Numbers that two register bytes cannot carry are refused, not cut.
struct RegisterCase {
    const char* label;
    DriveTransport drive;
    uint32_t blocks;
    uint32_t offset;
    const char* expectedLine;
};

void PrintTo(const RegisterCase& c, std::ostream* os) {
    *os << c.label;
}

const RegisterCase kRegisterCases[] = {
    {"ATA block count", TransportAta, 0x10000, 0, "DownloadMicrocode ERROR ioctl fail5c\r\n"},
    {"ATA block offset", TransportAta, 1, 0x10000, "DownloadMicrocode ERROR ioctl fail5c\r\n"},
    {"SCSI block count", TransportScsi, 0x10000, 0, "DownloadMicrocode ERROR ioctl fail87\r\n"},
    {"SCSI block offset", TransportScsi, 1, 0x10000, "DownloadMicrocode ERROR ioctl fail87\r\n"},
};

class FixedRegisterTest : public CommandTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(FixedRegisterTest, RefusedWithInvalidParameter) {
    const RegisterCase& c = GetParam();
    setTransport(description, c.drive);
    openDrive();
    Bytes frame(64, 0); // the numbers are looked at before the frame
    const uint32_t size = 0xFFFFFFFFu;
    const bool sent =
        c.drive == TransportAta
            ? commands.DownloadMicrocodeAta(handle, frame.data(), size, c.blocks, c.offset)
            : commands.DownloadMicrocodeScsi(handle, frame.data(), size, c.blocks, c.offset);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(passThroughs(requests()).empty());
    EXPECT_EQ(logText(), QString::fromLatin1(c.expectedLine));
}

INSTANTIATE_TEST_SUITE_P(Microcode, FixedRegisterTest, ::testing::ValuesIn(kRegisterCases));

TEST_F(CommandTest, ZentriaSegmentLongerThanTheRegistersIsRefused) {
    fixedtest::setTransport(description, TransportAta);
    openDrive();
    Bytes buffer(64, 0);
    EXPECT_FALSE(commands.DownloadZentriaMicrocode(handle, buffer.data(), 0xFFFFFFFFu, 0x10000, 0,
                                                   0, 1, false));
    EXPECT_TRUE(passThroughs(requests()).empty());
    EXPECT_TRUE(logText().endsWith("Download Zentria Microcode ERROR SATA fail 87\r\n"));
}

// Without a pass-through, the two commands that ask for the transport send
// nothing and write no line of their own.
class UnknownTransportTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        setTransport(description, TransportUnknown);
        openDrive();
    }
};

TEST_F(UnknownTransportTest, ZentriaRevisionSendsNothing) {
    uint8_t revision[8];
    std::memset(revision, 0x5A, sizeof revision);
    EXPECT_FALSE(commands.GetZentriaRevision(handle, revision));
    EXPECT_TRUE(passThroughs(requests()).empty());
    EXPECT_FALSE(requests().empty()) << "the transport was asked";
    EXPECT_EQ(Bytes(revision, revision + 8), Bytes(8, 0x5A));
    EXPECT_FALSE(logText().contains("GetZentriaRevision"));
}

TEST_F(UnknownTransportTest, ZentriaMicrocodeSendsNothing) {
    Bytes buffer(44 + 512, 0);
    uint8_t returnedError = 0x77;
    EXPECT_FALSE(commands.DownloadZentriaMicrocode(handle, buffer.data(),
                                                   static_cast<uint32_t>(buffer.size()), 1, 0, 0, 1,
                                                   false, &returnedError));
    EXPECT_TRUE(passThroughs(requests()).empty());
    EXPECT_EQ(returnedError, 0x77);
    EXPECT_FALSE(logText().contains("Zentria"));
}

} // namespace
