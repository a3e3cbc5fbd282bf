// The buffer lengths each fixed-purpose command hands to DeviceIoControl, as
// a bare probe device sees them: the output lengths are not in the simulated
// drive's record, which keeps what came back.
#include "ProbeBackend.h"
#include "command/DriveCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One row runs a single command and states the one pass-through request it must cause. The lengths
// are written as plain numbers rather than taken from the command code, so a changed frame layout
// shows up as a failed row.
struct LengthCase {
    const char* label;
    BYTE busType; // what GetTransport finds (commands that ask for it)
    // Size of the frame passed in, header included for the inline forms. Zero makes the test pass
    // a null frame, for commands whose parameter list takes none.
    size_t frameBytes;
    // A plain function pointer, so the lambdas in the table can capture nothing: each argument a
    // command needs beyond the frame is a literal inside its lambda.
    bool (*call)(DriveCommands& c, HANDLE h, uint8_t* frame, uint32_t frameSize);
    DWORD code;
    DWORD in;
    DWORD out;
};

// googletest finds this by argument-dependent lookup and prints the label for a failed row;
// without it the struct would be dumped as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.label;
}

constexpr BYTE kAta = BusTypeSata;
constexpr BYTE kScsi = BusTypeSas;

// clang-format off
const LengthCase kCases[] = {
    {"GetZentriaRevision SCSI", kScsi, 0, [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
         // A read carries its data area both ways: 44 header bytes + 512 sector bytes = 556 in and
         // out.
         uint8_t r[8]; return c.GetZentriaRevision(h, r); },
     IOCTL_SCSI_PASS_THROUGH, 556, 556},
    {"GetZentriaRevision ATA", kAta, 0, [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
         // The same call on the ATA bus takes the direct form. Its data goes through a pointer in
         // the header, so only the 48 header bytes count on either side.
         uint8_t r[8]; return c.GetZentriaRevision(h, r); },
     IOCTL_ATA_PASS_THROUGH_DIRECT, 48, 48},
    {"GetIdentifyData", kAta, 0, [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
         uint8_t d[512]; return c.GetIdentifyData(h, d); },
     IOCTL_SCSI_PASS_THROUGH, 556, 556},
    {"GetVestralinBIOSId", kAta, 0, [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
         uint8_t d[512]; return c.GetVestralinBIOSId(h, d); },
     IOCTL_SCSI_PASS_THROUGH, 556, 556},
    {"WriteFormatRequest", kAta, 552, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         // A write sends header and sector, 40 + 512 = 552, but takes back only the 40-byte
         // header.
         const uint8_t s[512] = {}; return c.WriteFormatRequest(h, s, f, n); },
     IOCTL_ATA_PASS_THROUGH, 552, 40},
    {"SecureErasePrepareAta", kAta, 552, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.SecureErasePrepareAta(h, f, n); },
     IOCTL_ATA_PASS_THROUGH, 40, 40},
    {"SecureEraseUnitAta", kAta, 552, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.SecureEraseUnitAta(h, f, n); },
     IOCTL_ATA_PASS_THROUGH, 552, 40},
    {"SecureErasePrepareScsi", kAta, 556, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.SecureErasePrepareScsi(h, f, n); },
     IOCTL_SCSI_PASS_THROUGH, 44, 44},
    {"SecureEraseUnitScsi", kAta, 556, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.SecureEraseUnitScsi(h, f, n); },
     IOCTL_SCSI_PASS_THROUGH, 556, 44},
    {"DownloadMerinMicrocode", kAta, 44 + 1000, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadMerinMicrocode(h, f, n, 1000); },
     IOCTL_SCSI_PASS_THROUGH, 1044, 44},
    {"DownloadBiosToDrive", kAta, 44 + 94208, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadBiosToDrive(h, f, n, 94208); },
     IOCTL_SCSI_PASS_THROUGH, 44 + 94208, 44},
    {"DownloadMicrocodeAta", kAta, 40 + 32768, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadMicrocodeAta(h, f, n, 64, 0); },
     IOCTL_ATA_PASS_THROUGH, 40 + 32768, 40},
    {"DownloadMicrocodeScsi", kAta, 44 + 32768, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         // The frame has room for 64 blocks, yet 15 are asked for: 44 + 15 * 512 = 7724 bytes go
         // out. The length must follow the block count, not the frame size.
         return c.DownloadMicrocodeScsi(h, f, n, 15, 64); },
     IOCTL_SCSI_PASS_THROUGH, 44 + 15 * 512, 44},
    {"ResetAfterDownloadScsi", kAta, 44 + 32768, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         // The frame is still the large download one, but a reset has no data, so just the header
         // is sent.
         return c.ResetAfterDownloadScsi(h, f, n); },
     IOCTL_SCSI_PASS_THROUGH, 44, 44},
    {"ResetAfterDownloadAta", kAta, 40 + 32768, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.ResetAfterDownloadAta(h, f, n); },
     IOCTL_ATA_PASS_THROUGH, 40, 40},
    {"DownloadZentriaMicrocode SCSI", kScsi, 44 + 131072, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         return c.DownloadZentriaMicrocode(h, f, n, 256, 0, 0, 2, false); },
     IOCTL_SCSI_PASS_THROUGH, 44 + 131072, 44},
    {"DownloadZentriaMicrocode ATA", kAta, 131072, [](DriveCommands& c, HANDLE h, uint8_t* f, uint32_t n) {
         // In the direct form the frame is data alone, 256 * 512 = 131072 bytes with no room for a
         // header; the SCSI row above needs 44 more.
         return c.DownloadZentriaMicrocode(h, f, n, 256, 0, 0, 2, false); },
     IOCTL_ATA_PASS_THROUGH_DIRECT, 48, 48},
    {"SmartEnableAta", kAta, 0, [](DriveCommands& c, HANDLE h, uint8_t*, uint32_t) {
         return c.SmartEnableAta(h); },
     IOCTL_ATA_PASS_THROUGH, 40, 40},
};
// clang-format on

class FixedLengthsTest : public ProbeDriveTest<::testing::TestWithParam<LengthCase>> {
protected:
    void SetUp() override {
        // Copied into a local so that the lambda can hold it by value; the lambda is called long
        // after this function has returned.
        const BYTE bus = GetParam().busType;
        // The miniport query fails, so the adapter's bus type decides the transport.
        backend.device->answer = [bus](platform::IoRequest& r, DWORD& error) {
            if (r.code == IOCTL_STORAGE_QUERY_PROPERTY) {
                STORAGE_PROPERTY_QUERY query;
                // The input is a raw byte buffer, so the query is copied out instead of being read
                // through a cast pointer.
                std::memcpy(&query, r.in, sizeof query);
                if (query.PropertyId == StorageMiniportProperty) {
                    error = ERROR_NOT_SUPPORTED;
                    return false;
                }
                // Clearing the whole descriptor first leaves the bus type as the only field with a
                // meaning; the rest reads as zero.
                std::memset(r.out, 0, r.outSize);
                r.out[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)] = bus;
            }
            // Everything else, the pass-through requests included, succeeds with a full-length
            // answer, so no command stops early on a short reply.
            r.bytesReturned = r.outSize;
            return true;
        };
        // Called last, so that the answer function is already in place when the base fixture's own
        // set-up runs.
        ProbeDriveTest::SetUp();
    }
};

TEST_P(FixedLengthsTest, InputAndOutputLengths) {
    const LengthCase& c = GetParam();
    std::vector<uint8_t> frame(c.frameBytes);
    EXPECT_TRUE(c.call(commands, handle, frame.empty() ? nullptr : frame.data(),
                       static_cast<uint32_t>(frame.size())));
    // The storage queries that find the transport are dropped, so the count below covers the
    // command's own request alone.
    std::vector<ProbeRequest> sent;
    for (const ProbeRequest& r : backend.device->seen)
        if (r.code != IOCTL_STORAGE_QUERY_PROPERTY && r.code != IOCTL_STORAGE_GET_DEVICE_NUMBER)
            sent.push_back(r);
    // Must be an ASSERT: the lines below index the first element, which does not exist if nothing
    // was sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, c.code);
    EXPECT_EQ(sent[0].inSize, c.in);
    EXPECT_EQ(sent[0].outSize, c.out);
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, FixedLengthsTest, ::testing::ValuesIn(kCases));

} // namespace
