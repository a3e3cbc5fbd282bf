// GetTransport and GetDiskInterface over port drivers, bus types and friendly
// names, with the exact log text of each case.
#include "CommandFixture.h"

namespace {

// Checks how a drive is sorted into ATA, SCSI or unknown, and which log lines the decision leaves.
// GetTransport first asks for the miniport's port driver. Storport and SCSIport lead to the disk
// interface list, where the friendly name of an interface with the drive's own number decides;
// ATAport ends the search as unknown. If the miniport query fails, the adapter's bus type decides
// instead. The tables run these paths through one test body, and the single tests below look at
// the requests sent and at failures inside GetDiskInterface. This value, used as port driver or
// bus type, makes that query fail.
constexpr int kQueryFails = -1;

// An interface added beside the drive's own. Its device number is compared with that of the tested
// drive, 0 in these tables, so 5 stands for another disk and is passed over without a log line.
// With hasName false the friendly name cannot be read, and the interface then neither logs nor
// changes an earlier match.
struct ExtraInterface {
    std::u16string name;
    int deviceNumber;
    bool hasName;
};

// One row sets up the drive and states both results. The log text matters as much as the
// transport, because TransportUnknown covers several outcomes: ATAport, an undecided bus type, a
// name without a known word, and no matching interface. The text includes the CR LF pairs and the
// space before them.
struct TransportCase {
    const char* label;
    int portDriver;
    int busType;
    std::u16string friendlyName;
    bool ownInterface; // the drive's own disk interface is listed
    std::vector<ExtraInterface> extra;
    DriveTransport expected;
    const char* log;
};

void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.label;
}

class TransportTest : public CommandTest, public ::testing::WithParamInterface<TransportCase> {};

// The description and the interface list are filled in before the drive is opened, and the command
// runs once on the finished setup.
TEST_P(TransportTest, TransportAndLogText) {
    const TransportCase& c = GetParam();
    description.portDriver = c.portDriver;
    description.busType = c.busType;
    description.friendlyName = c.friendlyName;
    // Rows that turn this off leave just the extra interfaces in the list, which gives them full
    // control over which match comes first and last.
    description.hasDiskInterface = c.ownInterface;
    for (const ExtraInterface& e : c.extra)
        backend.addDiskInterface(e.name, e.deviceNumber, e.hasName);
    openDrive();

    EXPECT_EQ(commands.GetTransport(handle), c.expected);
    // The expected bytes are read as Latin-1 so that \xe9 becomes U+00E9; read as UTF-8, that lone
    // byte would not be valid and the comparison would fail.
    EXPECT_EQ(logText(), QString::fromLatin1(c.log));
}

// The bus type rows carry this name too. It would give ATA if it were looked at, so their SCSI and
// unknown results show that the interface list is not used once the miniport query has failed.
const std::u16string kSata = u"KYT SATA SSD";
// Cut to 36 characters and followed by SCSI it fills positions 37 to 40 and the word is found. Cut
// to 38 it leaves room for SC alone, so the name matches nothing and the log shows the shortened
// text.
const std::u16string k40 = u"0123456789012345678901234567890123456789"; // 40 characters

// The bus types are picked to contradict the expected results. USB would give unknown, so the ATA
// and SCSI answers must come from the friendly name. SATA would give ATA, so unknown behind
// ATAport shows that the bus type was not consulted.
INSTANTIATE_TEST_SUITE_P(
    PortDrivers, TransportTest,
    ::testing::Values(TransportCase{"Storport",
                                    1,
                                    BusTypeUsb,
                                    kSata,
                                    true,
                                    {},
                                    TransportAta,
                                    "KYT SATA SSD\r\nFound SATA Device \r\n"},
                      TransportCase{"ScsiPort",
                                    2,
                                    BusTypeUsb,
                                    u"Vendor SCSI Disk Device",
                                    true,
                                    {},
                                    TransportScsi,
                                    "Vendor SCSI Disk Device\r\nFound SCSI Device \r\n"},
                      // ATAport: no line and no bus-type question.
                      TransportCase{
                          "AtaPort", 4, BusTypeSata, kSata, true, {}, TransportUnknown, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// These are macros rather than constants so that the compiler can join them with the neighbouring
// literals into one log string. They are undefined again after the last table.
#define MINIPORT_FAIL "Call for MINIPORT Interface Determination Fail 0\r\n"
// An undecided bus type writes this prefix three times: with the return value, with the full bus
// type and with its low four bits. For 28 the last two are 28 and 28 & 15 = 12. The same mask
// turns 19 into 3, which is ATA, and 17 into 1 and 26 into 10, which are SCSI.
#define BUS_ERROR "SATA/SCSI Interface Determination ERROR "

// Without a miniport answer the adapter's bus type decides by its low four bits.
INSTANTIATE_TEST_SUITE_P(
    BusTypes, TransportTest,
    ::testing::Values(
        TransportCase{"Ata3", kQueryFails, 3, kSata, true, {}, TransportAta, MINIPORT_FAIL},
        TransportCase{"Sata11", kQueryFails, 11, kSata, true, {}, TransportAta, MINIPORT_FAIL},
        TransportCase{"Ufs19", kQueryFails, 19, kSata, true, {}, TransportAta, MINIPORT_FAIL},
        TransportCase{"Scsi1", kQueryFails, 1, kSata, true, {}, TransportScsi, MINIPORT_FAIL},
        TransportCase{"Sas10", kQueryFails, 10, kSata, true, {}, TransportScsi, MINIPORT_FAIL},
        TransportCase{"Nvme17", kQueryFails, 17, kSata, true, {}, TransportScsi, MINIPORT_FAIL},
        TransportCase{"Bus26", kQueryFails, 26, kSata, true, {}, TransportScsi, MINIPORT_FAIL},
        TransportCase{"Usb7",
                      kQueryFails,
                      7,
                      kSata,
                      true,
                      {},
                      TransportUnknown,
                      MINIPORT_FAIL BUS_ERROR "Returning 0\r\n" BUS_ERROR "BusType 7\r\n" BUS_ERROR
                                              "BusType 7\r\n"},
        // 28 = 1Ch: the full value, then its low four bits.
        TransportCase{"Bus28",
                      kQueryFails,
                      28,
                      kSata,
                      true,
                      {},
                      TransportUnknown,
                      MINIPORT_FAIL BUS_ERROR "Returning 0\r\n" BUS_ERROR "BusType 28\r\n" BUS_ERROR
                                              "BusType 12\r\n"},
        TransportCase{"AdapterQueryFails",
                      kQueryFails,
                      kQueryFails,
                      kSata,
                      true,
                      {},
                      TransportUnknown,
                      MINIPORT_FAIL "Call for SATA/SCSI Interface Determination Fail 0\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Behind Storport the friendly name decides: "SATA", then "ATA Device", then
// "SCSI", ignoring case, within the first 40 characters.
INSTANTIATE_TEST_SUITE_P(
    FriendlyNames, TransportTest,
    ::testing::Values(
        TransportCase{"LowerCaseSata",
                      1,
                      0,
                      u"generic sata disk",
                      true,
                      {},
                      TransportAta,
                      "generic sata disk\r\nFound SATA Device \r\n"},
        TransportCase{"SataBeforeScsi",
                      1,
                      0,
                      u"SCSI to SATA bridge",
                      true,
                      {},
                      TransportAta,
                      "SCSI to SATA bridge\r\nFound SATA Device \r\n"},
        TransportCase{"AtaDevice",
                      1,
                      0,
                      u"KYT 2.5in ATA Device",
                      true,
                      {},
                      TransportAta,
                      "KYT 2.5in ATA Device\r\nFound ATA Device \r\n"},
        TransportCase{"AtaDeviceAnyCase",
                      1,
                      0,
                      u"x ata device",
                      true,
                      {},
                      TransportAta,
                      "x ata device\r\nFound ATA Device \r\n"},
        TransportCase{"Scsi",
                      1,
                      0,
                      u"Msft scsi Disk",
                      true,
                      {},
                      TransportScsi,
                      "Msft scsi Disk\r\nFound SCSI Device \r\n"},
        TransportCase{"NeitherIsUnknown",
                      1,
                      0,
                      u"USB Flash Disk",
                      true,
                      {},
                      TransportUnknown,
                      "USB Flash Disk\r\nFound Unknown Device \r\n"},
        // Characters 37-40 are still looked at; from the 41st on they are not.
        TransportCase{"ScsiEndsAt40",
                      1,
                      0,
                      k40.substr(0, 36) + u"SCSI",
                      true,
                      {},
                      TransportScsi,
                      "012345678901234567890123456789012345SCSI\r\nFound SCSI Device \r\n"},
        TransportCase{"ScsiCutAt40",
                      1,
                      0,
                      k40.substr(0, 38) + u"SCSI",
                      true,
                      {},
                      TransportUnknown,
                      "01234567890123456789012345678901234567SC\r\nFound Unknown Device \r\n"},
        TransportCase{"ScsiAfter40",
                      1,
                      0,
                      k40 + u"SCSI",
                      true,
                      {},
                      TransportUnknown,
                      "0123456789012345678901234567890123456789\r\nFound Unknown Device \r\n"},
        // Only the low byte of each character counts: U+0153 reads as 'S'.
        TransportCase{"LowByteOnly",
                      1,
                      0,
                      u"\u0153ATA disk",
                      true,
                      {},
                      TransportAta,
                      "SATA disk\r\nFound SATA Device \r\n"},
        TransportCase{"Latin1Kept",
                      1,
                      0,
                      u"Disque \u00e9 SCSI",
                      true,
                      {},
                      TransportScsi,
                      "Disque \xe9 SCSI\r\nFound SCSI Device \r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Every interface is visited; the last one with the drive's number wins.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, TransportTest,
    ::testing::Values(
        TransportCase{
            "LastMatchWinsScsi",
            1,
            0,
            u"",
            false,
            {{u"First SATA", 0, true}, {u"Other disk SATA", 5, true}, {u"Second SCSI", 0, true}},
            TransportScsi,
            "First SATA\r\nFound SATA Device \r\nSecond SCSI\r\nFound SCSI Device \r\n"},
        TransportCase{"LastMatchWinsAta",
                      1,
                      0,
                      u"",
                      false,
                      {{u"First SCSI", 0, true}, {u"Second ATA Device", 0, true}},
                      TransportAta,
                      "First SCSI\r\nFound SCSI Device \r\nSecond ATA Device\r\nFound ATA "
                      "Device \r\n"},
        TransportCase{"LastMatchUnknownReplaces",
                      1,
                      0,
                      u"",
                      false,
                      {{u"First SATA", 0, true}, {u"Plain disk", 0, true}},
                      TransportUnknown,
                      "First SATA\r\nFound SATA Device \r\nPlain disk\r\nFound Unknown Device "
                      "\r\n"},
        TransportCase{"NoInterfaceWithTheNumber",
                      1,
                      0,
                      u"",
                      false,
                      {{u"Other SATA", 5, true}, {u"Numberless SATA", -1, true}},
                      TransportUnknown,
                      ""},
        TransportCase{"NoInterfacesAtAll", 2, 0, u"", false, {}, TransportUnknown, ""},
        TransportCase{"NameReadFails", 1, 0, u"", false, {{u"", 0, false}}, TransportUnknown, ""},
        TransportCase{"NameReadFailsKeepsEarlierMatch",
                      1,
                      0,
                      u"",
                      false,
                      {{u"Early SATA", 0, true}, {u"", 0, false}},
                      TransportAta,
                      "Early SATA\r\nFound SATA Device \r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

#undef MINIPORT_FAIL
#undef BUS_ERROR

using TransportDetailTest = CommandTest;

// ATAport: one miniport query and nothing more.
TEST_F(TransportDetailTest, AtaPortAsksNothingElse) {
    // The named constant has the value 4 used in the AtaPort row above; here the traffic is
    // checked instead of the log.
    description.portDriver = StoragePortCodeSetATAport;
    openDrive();
    EXPECT_EQ(commands.GetTransport(handle), TransportUnknown);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, static_cast<DWORD>(IOCTL_STORAGE_QUERY_PROPERTY));
    // The query structure holds two 4-byte fields, property and query type, then one byte of
    // parameters, padded to 12 bytes in total.
    ASSERT_EQ(sent[0].input.size(), 12u);
    EXPECT_EQ(le32(sent[0].input, 0), 5u) << "StorageMiniportProperty";
    EXPECT_EQ(le32(sent[0].input, 4), 0u) << "PropertyStandardQuery";
}

// The two property queries as the drive sees them.
TEST_F(TransportDetailTest, PropertyQueriesOnTheWire) {
    // A failed miniport query is what makes the second property query necessary. With SATA as the
    // bus type, that answer settles the transport.
    description.portDriver = kQueryFails;
    description.busType = BusTypeSata;
    openDrive();
    EXPECT_EQ(commands.GetTransport(handle), TransportAta);
    const auto sent = requests();
    // Two requests and no more: the drive is not asked for its device number, because the
    // interface list plays no part on this path.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0].input.size(), 12u);
    EXPECT_EQ(le32(sent[0].input, 0), 5u);
    // The drive records failed requests as well, so the first query is still at index 0.
    EXPECT_FALSE(sent[0].succeeded);
    ASSERT_EQ(sent[1].input.size(), 12u);
    EXPECT_EQ(le32(sent[1].input, 0), 1u) << "StorageAdapterProperty";
    EXPECT_EQ(le32(sent[1].input, 4), 0u);
    EXPECT_TRUE(sent[1].succeeded);
}

TEST_F(TransportDetailTest, DriveNumberQueryFails) {
    // Without its own number the drive cannot be matched to any interface, so the search gives up
    // with a log line. An empty interface list also returns unknown but logs nothing.
    description.deviceNumberSupported = false;
    openDrive();
    EXPECT_EQ(commands.GetDiskInterface(handle), TransportUnknown);
    EXPECT_EQ(logText(), QStringLiteral("FAILED: Get Device Number \r\n"));
}

TEST_F(TransportDetailTest, InterfaceThatCannotBeOpened) {
    // The drive's own interface is removed so that the two added below are the whole list and the
    // number of log lines can be predicted.
    description.hasDiskInterface = false;
    backend.addDiskInterface(u"Locked SATA", 0);
    backend.addDiskInterface(u"Open SCSI", 0);
    openDrive();
    // Refusal is switched on after the drive itself has been opened, so the handle passed to the
    // command is already in place.
    backend.refuseInterfaceOpens = true;
    EXPECT_EQ(commands.GetDiskInterface(handle), TransportUnknown);
    // One line per interface shows that the scan goes on after a failed open. The names would have
    // given ATA and SCSI, but neither takes effect.
    EXPECT_EQ(logText(), QStringLiteral("Invalid Handle \r\nInvalid Handle \r\n"));
}

// GetTransport reaches the interface list through the same rules.
TEST_F(TransportDetailTest, ScsiPortUsesTheFriendlyName) {
    description.portDriver = StoragePortCodeSetSCSIport;
    // This name lacks the word SATA, so the second rule, ATA Device, has to match. The result is
    // ATA although the port driver is SCSIport: the driver selects the path and the name selects
    // the transport.
    description.friendlyName = u"KYT ATA Device";
    openDrive();
    EXPECT_EQ(commands.GetTransport(handle), TransportAta);
    EXPECT_EQ(logText(), QStringLiteral("KYT ATA Device\r\nFound ATA Device \r\n"));
}

} // namespace
