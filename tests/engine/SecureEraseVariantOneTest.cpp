// Variant 1 of the secure erase (Zentria-platform drives): the vendor
// command FEh/03h in place of the unlock and the checks, on both transports;
// and the refusals that every form now notices: a PREPARE or UNIT the drive
// refused fails the erase, with the lines of the accepted path.
#include "SecureEraseTest.h"

using namespace erasetest;

namespace {

const QStringList kLinesOfBothCommands = {
    "SecureErase Enter", "SecureErase sending erase prep command",
    "SecureErase sending erase unit command", "SecureErase Exit"};

TEST_F(SecureEraseTest, VariantOneOnAtaSendsTheVendorCommandFirst) {
    listDrive(eraseDrive(0, Transport::Ata, "zentria"));
    ASSERT_TRUE(erase(true));

    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    expectCodesFromTheWorker();
    EXPECT_TRUE(dataErased());
    EXPECT_EQ(commandShape(), "VPU") << "no unlock, no IDENTIFY";
    EXPECT_EQ(shape(wire()).find_first_of("KAS"), std::string::npos);
    EXPECT_TRUE(linesStartingWith("DiagUnlock").empty());
    EXPECT_EQ(eraseLines(), kLinesOfBothCommands);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{2000}) << "only the erase itself";

    const std::vector<RecordedRequest> vendor = requestsOf(kVendorCommand);
    ASSERT_EQ(vendor.size(), 1u);
    const RecordedRequest& r = vendor[0];
    EXPECT_EQ(r.code, IOCTL_ATA_PASS_THROUGH);
    ASSERT_EQ(r.input.size(), 40u) << "a read: the header goes out";
    EXPECT_EQ(slice(r.input, 32, 8), (Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00}));
    EXPECT_EQ(le32(r.input, 8), 512u) << "one sector";
    EXPECT_EQ(le32(r.input, 12), 10u) << "10 s";
    EXPECT_EQ(r.input[2] & ATA_FLAGS_DATA_IN, ATA_FLAGS_DATA_IN);
}

TEST_F(SecureEraseTest, VariantOneOnScsiSendsTheVendorBlock) {
    listDrive(eraseDrive(0, Transport::Scsi, "zentria"));
    ASSERT_TRUE(erase(true));

    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseComplete}));
    EXPECT_TRUE(dataErased());
    EXPECT_EQ(commandShape(), "VPU");
    EXPECT_EQ(eraseLines(), kLinesOfBothCommands);

    const std::vector<RecordedRequest> vendor = requestsOf(kVendorCommand);
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(vendor[0].code, IOCTL_SCSI_PASS_THROUGH);
    EXPECT_EQ(slice(vendor[0].input, 28, 16),
              (Bytes{0x85, 0x08, 0x0E, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0xFE, 0x00}));
}

// A drive that refuses FEh/03h (a frozen Zentria drive, or a drive of
// another platform) gets the box on either transport and nothing more: the
// refusal is CHECK CONDITION through SAT, ERR in Status through ATA.
struct VendorRefusal {
    const char* label;
    Transport transport;
    const char* platform;
    uint16_t word128;
    const char* line;
};

void PrintTo(const VendorRefusal& c, std::ostream* os) {
    *os << c.label;
}

class VendorRefusalTest : public SecureEraseTest,
                          public ::testing::WithParamInterface<VendorRefusal> {};

TEST_P(VendorRefusalTest, EndsWithTheFrozenMessage) {
    const VendorRefusal& c = GetParam();
    listDrive(eraseDrive(0, c.transport, c.platform, c.word128));
    ASSERT_TRUE(erase(true));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "Drive Frozen. Cannot be erased"}}));
    EXPECT_EQ(commandShape(), "V");
    EXPECT_EQ(eraseLines(), (QStringList{"SecureErase Enter", "SecureErase Exit"}));
    EXPECT_TRUE(logText().contains(c.line)) << logText().toStdString();
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_TRUE(dataUntouched());
    EXPECT_FALSE(engine->IsBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, VendorRefusalTest,
    ::testing::Values(VendorRefusal{"frozen_scsi", Transport::Scsi, "zentria", 0x0009,
                                    "DriveCommand ERROR scsi status2\r\n"},
                      // ABRT (4) from the returned Error register, in base 15.
                      VendorRefusal{"frozen_ata", Transport::Ata, "zentria", 0x0009,
                                    "DriveCommand ERROR taskfile status4\r\n"},
                      VendorRefusal{"other_platform_ata", Transport::Ata, "sorvik", 0x0001,
                                    "DriveCommand ERROR taskfile status4\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SecureEraseTest, AVendorRequestThatFailsEndsWithTheFrozenMessage) {
    listDrive(eraseDrive(0, Transport::Ata, "zentria"));
    addFault(kVendorCommand, failedRequest());
    ASSERT_TRUE(erase(true));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "Drive Frozen. Cannot be erased"}}));
    EXPECT_TRUE(logText().contains("DriveCommand failed: errorcode4e7\r\n")) << "1117 in base 15";
    EXPECT_EQ(commandShape(), "V");
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
}

TEST_F(SecureEraseTest, VariantOneOnAnUnknownTransportSendsNothing) {
    listDrive(eraseDrive(0, Transport::Unknown, "zentria"));
    ASSERT_TRUE(erase(true));
    EXPECT_EQ(messages(), (std::vector<Message>{{kTitle, "Drive Frozen. Cannot be erased"}}));
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    EXPECT_FALSE(engine->IsBusy());
}

// ---- Refusals the erase notices in every form ----------------------------------

struct RefusalCase {
    const char* label;
    bool variant;
    Transport transport;
    const char* platform;
    uint16_t word128;
    bool enhanced;
    int faultCommand; // -1: none; else an Error-register fault (ABRT) on it
    const char* shape;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class RefusedEraseTest : public SecureEraseTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedEraseTest, FailsWithTheLinesOfTheAcceptedPath) {
    const RefusalCase& c = GetParam();
    listDrive(eraseDrive(0, c.transport, c.platform, c.word128));
    if (c.faultCommand >= 0)
        addFault(c.faultCommand, errorRegister(0x04));
    ASSERT_TRUE(erase(c.variant, c.enhanced));

    EXPECT_EQ(commandShape(), c.shape);
    EXPECT_EQ(eraseCodes(), (std::vector<int>{StatusErasing, StatusEraseFailed}));
    expectCodesFromTheWorker();
    EXPECT_EQ(eraseLines(), kLinesOfBothCommands) << "no ERROR line of its own";
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(dataUntouched()) << "the drive refused: nothing was erased";
    EXPECT_FALSE(engine->IsBusy());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedEraseTest,
    ::testing::Values(
        // SCSI: CHECK CONDITION after UNIT (an enhanced erase the drive does not offer).
        RefusalCase{"scsi_unit", false, Transport::Scsi, "sorvik", 0x0001, true, -1, "IPU"},
        // SCSI: CHECK CONDITION after PREPARE; UNIT has its line but is not sent.
        RefusalCase{"scsi_prepare", false, Transport::Scsi, "sorvik", 0x0001, false, kPrepareCommand, "IP"},
        // Variant 1 on ATA: the Zentria drive takes the vendor read, then
        // refuses PREPARE (ABRT), or UNIT (an enhanced erase it does not offer).
        RefusalCase{"variant1_ata_prepare", true, Transport::Ata, "zentria", 0x0001, false, kPrepareCommand, "VP"},
        RefusalCase{"variant1_ata_unit", true, Transport::Ata, "zentria", 0x0001, true, -1, "VPU"},
        // Variant 1 on SCSI: an enhanced erase the Zentria drive does not offer.
        RefusalCase{"variant1_scsi_unit", true, Transport::Scsi, "zentria", 0x0001, true, -1, "VPU"},
        RefusalCase{"variant1_scsi_prepare", true, Transport::Scsi, "zentria", 0x0001, false, kPrepareCommand, "VP"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });
// clang-format on

} // namespace
