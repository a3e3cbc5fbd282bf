// The scan's skip rules, platform decision, BIOS reads, boot-drive and
// transport lines, end codes and the table it publishes, against simulated
// drive sets.
#include "EnumerateDrivesHarness.h"

#include <QRegularExpression>

#include <functional>
#include <iterator>

using namespace scantest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// ---- The table of drive sets ----------------------------------------------

struct ScanCase {
    // Doubles as the test's name through the generator at the end of the table, so GoogleTest
    // needs it to be non-empty, unique in the table and made of letters, digits and underscores.
    const char* name;
    // Fills the simulated backend. It runs before the scan, so whatever it adds, including faults,
    // is in place when the first drive is opened.
    std::function<void(simulated::SimulatedBackend&)> build;
    // Compared as a whole with the scan's result, so order counts as well as membership. An empty
    // list means that the scan must reject the case's drive.
    std::vector<int> listed;                                    // drive numbers, in record order
    std::vector<const char*> lines;                             // each appears in the log
    std::vector<const char*> absent;                            // none of these appears
    // May be nullptr when the numbers and log lines say enough. It is called only when the record
    // count equals listed.size(), so it may index records up to that size without checking again.
    std::function<void(const std::vector<DriveRecord>&)> check; // on the records
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ScanCase. Without it a failing test would print the struct as raw bytes instead of
// the case name.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the scan fixture, which supplies the backend, the engine and the log helpers, with
// GoogleTest's parameter access, so one test body serves the whole table.
class ScanCaseTest : public ScanTest, public ::testing::WithParamInterface<ScanCase> {};

// Runs one row: build the drive set, scan once, then compare the listed numbers, the log text and
// the record fields. The expectations are non-fatal, so a wrong list still gets its log lines
// checked and printed.
TEST_P(ScanCaseTest, ListsTheRightDrivesWithTheirLines) {
    const ScanCase& c = GetParam();
    c.build(backend);
    Scan();
    const std::vector<DriveRecord> records = Records();
    EXPECT_EQ(ListedNumbers(), c.listed);
    const QString log = LogText();
    // Each line is looked up on its own as a substring, so the order of the entries in the row
    // does not matter. The full log goes into the failure message, since a missing line is hard to
    // diagnose without its neighbours.
    for (const char* line : c.lines)
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n---\n" << log.toStdString();
    for (const char* line : c.absent)
        EXPECT_FALSE(log.contains(QLatin1String(line))) << line;
    // EXPECT_EQ above does not end the test, so with too few records a check that reads r[0] would
    // run past the end of the vector. Both the null test and the size test are needed: calling an
    // empty std::function throws.
    if (c.check && records.size() == c.listed.size())
        c.check(records);
}

// The default firmware suits rows where the model is what matters. Rows that test the firmware or
// the revision pass their own, because the second firmware character can decide whether a drive
// without a family name is listed.
void addModel(simulated::SimulatedBackend& b, int n, const std::string& model,
              const std::string& firmware = "SV1.10") {
    b.addDrive(makerDrive(n, model, firmware));
}

// A BIOS read request that fails on the SCSI pass-through (the BIOS reads
// have no ATA form, so the ATA drive's other commands still go through).
void failBiosReads(simulated::SimulatedDrive& d) {
    // The match names the SCSI pass-through request code and leaves the other fields at -1, so the
    // fault is tied to the kind of request and not to a particular command.
    d.addFault(FaultMatch{IOCTL_SCSI_PASS_THROUGH, -1, -1, -1}, Fault{});
}

// Each row becomes a separate test named Sets/ScanCaseTest.ListsTheRightDrivesWithTheirLines/ plus
// the row's name, so a single drive set can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Sets, ScanCaseTest,
                         ::testing::Values(ScanCase{"ForeignOuiAtDriveThree",
                                                    [](simulated::SimulatedBackend& b) {
                                                        // The rejected drive comes first, which shows that
                                                        // the scan goes on after a rejection and that the
                                                        // rejected drive leaves no model block in the log.
                                                        b.addDrive(foreignDrive(3));
                                                        addModel(b, 4, "KYT TAVO T1 240GB");
                                                    },
                                                    {4},
                                                    {"Failed Not KYT Drive\r\n"},
                                                    {"PHYSICALDRIVE3\r\nModelName"},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        // Record index and drive number are different
                                                        // things: the first record is physical drive 4, and
                                                        // both its path and its display name must carry the
                                                        // 4, not the index 0.
                                                        EXPECT_EQ(r[0].path, pathOf(4));
                                                        EXPECT_EQ(r[0].displayName, "Drive4");
                                                    }},
                                           ScanCase{"TavoInLowerCase",
                                                    [](simulated::SimulatedBackend& b) {
                                                        addModel(b, 0, "KYT tavo t1 240GB");
                                                    },
                                                    {0},
                                                    {},
                                                    {"Failed Unsupport Drive"},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_EQ(r[0].platformType, PlatformHx);
                                                        EXPECT_EQ(r[0].controllerGeneration, 1);
                                                        // The length is given explicitly because the field
                                                        // is eight raw bytes. Built from a plain pointer,
                                                        // the string would stop at the first NUL and leave
                                                        // the remaining bytes unchecked.
                                                        EXPECT_EQ(std::string(r[0].configId, 8),
                                                                  std::string(8, '\0'));
                                                    }},
                                           ScanCase{
                                               "FamilyAfterTheTwentyFourthCharacter",
                                               [](simulated::SimulatedBackend& b) {
                                                   // "TAVO" starts at character 25; the firmware's
                                                   // second character is 'V'.
                                                   addModel(b, 0, "KYT SSD 240GB SATA 6Gb/s TAVO",
                                                            "TV1.10");
                                                   // The same model whose firmware marks it.
                                                   addModel(b, 1, "KYT SSD 240GB SATA 6Gb/s TAVO",
                                                            "SE1.10");
                                               },
                                               {1},
                                               {"Failed Unsupport Drive \\\\.\\PHYSICALDRIVE0\r\n"},
                                               {"Failed Unsupport Drive \\\\.\\PHYSICALDRIVE1"},
                                               [](const std::vector<DriveRecord>& r) {
                                                   // Drive 0 was rejected, so r[0] is drive 1. Both
                                                   // have the same model, which leaves the firmware,
                                                   // TV1.10 against SE1.10, as the reason for the
                                                   // different outcome.
                                                   EXPECT_EQ(r[0].platformType, PlatformHx);
                                               }},
                                           ScanCase{"FamilyAtTheTwentyFourthCharacterCounts",
                                                    [](simulated::SimulatedBackend& b) {
                                                        // Counted from one, PELDON fills characters 19 to
                                                        // 24, so it just fits into the part of the model
                                                        // that is searched. The firmware is the same TV1.10
                                                        // that leaves a drive unlisted in the row above, so
                                                        // it is the family name that gets this one in.
                                                        addModel(b, 0, "KYT SSD 240G SATA PELDON",
                                                                 "TV1.10"); // ends at 24
                                                    },
                                                    {0},
                                                    {},
                                                    {"Failed Unsupport Drive"},
                                                    nullptr},
                                           ScanCase{"RevisionStartingWithE",
                                                    [](simulated::SimulatedBackend& b) {
                                                        // The description is changed before addDrive, so the
                                                        // simulated drive carries the extra entry from the
                                                        // start.
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT SSD 480GB", "TV1.10");
                                                        // The model has no known family name and the
                                                        // firmware has a V in second place, so the revision
                                                        // is what gets the drive listed. Its eight
                                                        // characters come back unchanged as the ConfigId, in
                                                        // the log and in the record.
                                                        d.extra["zentria_revision"] = "E1ZR0042";
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {"ConfigId         : E1ZR0042\r\n"},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_EQ(r[0].platformType, PlatformHx);
                                                        EXPECT_EQ(std::string(r[0].configId, 8),
                                                                  "E1ZR0042");
                                                    }},
                                           ScanCase{
                                               "RevisionNotStartingWithEDoesNotCount",
                                               [](simulated::SimulatedBackend& b) {
                                                   simulated::DriveDescription d =
                                                       makerDrive(0, "KYT SSD 480GB", "TV1.10");
                                                   // Model and firmware equal those of the row above
                                                   // and the revision differs only in its first
                                                   // character, H for E. That one letter turns a listed
                                                   // drive into an unsupported one.
                                                   d.extra["zentria_revision"] = "H1ZR0042";
                                                   b.addDrive(d);
                                               },
                                               {},
                                               {"Failed Unsupport Drive \\\\.\\PHYSICALDRIVE0\r\n"},
                                               {},
                                               nullptr},
                                           ScanCase{"SorvikDriveKeepsTheProbesFindings",
                                                    [](simulated::SimulatedBackend& b) {
                                                        // The drive sits at number 2 and is alone, so the
                                                        // findings of the Sorvik probe must survive the rest
                                                        // of the scan and end up in record 0. The same
                                                        // config ID is expected twice in the log, once from
                                                        // the probe and once from the drive block.
                                                        b.addDrive(sorvikDrive(2, "KYT SV240 SSD",
                                                                               "2SV24A01"));
                                                    },
                                                    {2},
                                                    {"GetIsSorvik ConfigID:2SV24A01\r\n",
                                                     "ConfigId         : 2SV24A01\r\n"},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_EQ(r[0].platformType,
                                                                  PlatformSorvik);
                                                        EXPECT_EQ(r[0].controllerGeneration, 2);
                                                        EXPECT_EQ(std::string(r[0].configId, 8),
                                                                  "2SV24A01");
                                                        EXPECT_EQ(r[0].vendorWordA, 0x00021A01u);
                                                        EXPECT_EQ(r[0].vendorWordB, 0x00000240u);
                                                        // The text is a char array in the record, so it is
                                                        // compared as a C string up to its terminator and
                                                        // not by address.
                                                        EXPECT_STREQ(r[0].dieSizeText,
                                                                     "Die Size: 64Gb");
                                                        EXPECT_EQ(r[0].transport, TransportAta);
                                                        // A drive without a BIOS has the flag off and an
                                                        // empty version. The flag is what separates it from
                                                        // the rows below, where a BIOS is present but its
                                                        // version could not be read.
                                                        EXPECT_FALSE(r[0].hasBios);
                                                        EXPECT_TRUE(r[0].biosVersion.isEmpty());
                                                    }},
                                           ScanCase{"VestralinBiosVersion",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT VESTRALIN3 480GB", "HE2.10");
                                                        // The two entries are joined in the result: version
                                                        // 1.0.3, a dot, then the ID 1021 gives 1.0.3.1021.
                                                        d.extra["bios_version"] = "1.0.3";
                                                        d.extra["bios_id"] = "1021";
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_TRUE(r[0].hasBios);
                                                        EXPECT_EQ(r[0].biosVersion, "1.0.3.1021");
                                                    }},
                                           ScanCase{"InquiryBiosVersion",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT Merin M2 512GB", "SE3.01");
                                                        // INQUIRY bytes 45-47 are vendor-specific
                                                        // bytes 9-11.
                                                        d.extra["inquiry_vendor_specific"] =
                                                            "KYT-BIOS 214";
                                                        // With this model the version comes from the INQUIRY
                                                        // data. In "KYT-BIOS 214" offsets 9, 10 and 11 hold
                                                        // 2, 1 and 4, which the scan joins with dots to
                                                        // 2.1.4.
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_TRUE(r[0].hasBios);
                                                        EXPECT_EQ(r[0].biosVersion, "2.1.4");
                                                    }},
                                           ScanCase{"VestralinBiosReadFails",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT Q-FRAME R4 960GB", "HE2.10");
                                                        d.extra["bios_version"] = "1.0.3";
                                                        d.extra["bios_id"] = "1021";
                                                        // addDrive returns a reference to the simulated
                                                        // drive held by the backend, so a fault added
                                                        // afterwards still acts during the scan. The drive
                                                        // has a valid version and ID, so the empty result
                                                        // below can come only from the failed read.
                                                        failBiosReads(b.addDrive(d));
                                                    },
                                                    {0},
                                                    {"GetVestralinBIOSId fail "},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        // hasBios stays true although nothing could be read:
                                                        // it follows from the kind of drive, while
                                                        // biosVersion says whether a version was obtained. A
                                                        // failed BIOS read does not take the drive off the
                                                        // list.
                                                        EXPECT_TRUE(r[0].hasBios);
                                                        EXPECT_TRUE(r[0].biosVersion.isEmpty());
                                                    }},
                                           ScanCase{"InquiryBiosReadFails",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT DUVEK3 TAVO 1TB", "SE3.01");
                                                        d.extra["inquiry_vendor_specific"] =
                                                            "KYT-BIOS 214";
                                                        // The same fault as in the row above, but on a model
                                                        // whose version comes from INQUIRY, so a different
                                                        // failure line is expected in the log.
                                                        failBiosReads(b.addDrive(d));
                                                    },
                                                    {0},
                                                    {"GetIdentifyData fail "},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_TRUE(r[0].hasBios);
                                                        EXPECT_TRUE(r[0].biosVersion.isEmpty());
                                                    }},
                                           ScanCase{"BiosIdByteFourFF",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d = makerDrive(
                                                            0, "KYT CACHE-KQMX 240GB", "HE2.10");
                                                        d.extra["bios_version"] =
                                                            ""; // an erased BIOS area reads FFh
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {},
                                                    {"GetVestralinBIOSId fail "},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        // Here the read itself succeeds, so no failure line
                                                        // may appear. It is the content of the sector that
                                                        // yields no version.
                                                        EXPECT_TRUE(r[0].hasBios);
                                                        EXPECT_TRUE(r[0].biosVersion.isEmpty());
                                                    }},
                                           ScanCase{"IdentifyFailsOnDriveTwelve",
                                                    [](simulated::SimulatedBackend& b) {
                                                        // The failing drive stands between two good ones and
                                                        // number 13 is not there at all, so drive 14 is
                                                        // reached only if neither a failure nor a gap in the
                                                        // numbers ends the scan.
                                                        addModel(b, 11, "KYT TAVO T1 240GB");
                                                        // 0xEC is the ATA command IDENTIFY DEVICE. The fault
                                                        // makes that command fail while the drive itself can
                                                        // still be opened.
                                                        b.addDrive(
                                                             makerDrive(12, "KYT TAVO T1 240GB"))
                                                            .addFault(FaultMatch{0, 0xEC, -1, -1},
                                                                      Fault{});
                                                        addModel(b, 14, "KYT TAVO T1 240GB");
                                                    },
                                                    {11, 14},
                                                    {"Failed to get Identify Data for Drive12\r\n"},
                                                    {"PHYSICALDRIVE12\r\nModelName"},
                                                    nullptr},
                                           ScanCase{
                                               "FailedSizeQuery",
                                               [](simulated::SimulatedBackend& b) {
                                                   simulated::DriveDescription d =
                                                       makerDrive(0, "KYT TAVO T1 240GB");
                                                   // Both the extended and the older geometry query are
                                                   // refused, so no source for the size is left. The
                                                   // drive is then dropped before the boot-drive lines,
                                                   // which is why "Primary Drive" must be absent.
                                                   d.geometryExSupported = false;
                                                   d.geometrySupported = false;
                                                   b.addDrive(d);
                                               },
                                               {},
                                               {"GetCapacity fail ", "Failed Get Capacity\r\n"},
                                               {"Primary Drive"},
                                               nullptr},
                                           ScanCase{"OldGeometryQueryGivesTheSize",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d =
                                                            makerDrive(0, "KYT TAVO T1 240GB");
                                                        // Only the extended query is refused. The older one
                                                        // still answers, so the drive must be listed with a
                                                        // capacity and not dropped as in the row above.
                                                        d.geometryExSupported = false;
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {},
                                                    {},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_FALSE(r[0].capacityText.isEmpty());
                                                        EXPECT_TRUE(
                                                            r[0].capacityText.endsWith("GB"));
                                                    }},
                                           ScanCase{"ScsiTransportIsStored",
                                                    [](simulated::SimulatedBackend& b) {
                                                        simulated::DriveDescription d =
                                                            makerDrive(0, "KYT TAVO T1 240GB");
                                                        // A SAS bus together with refused ATA pass-through
                                                        // leaves the SCSI route for the drive's commands.
                                                        // The drive must still be identified and listed, and
                                                        // its bus must not count as unknown.
                                                        d.busType = BusTypeSas;
                                                        d.acceptsAtaPassThrough = false;
                                                        b.addDrive(d);
                                                    },
                                                    {0},
                                                    {},
                                                    {"Warning: unknown bus type"},
                                                    [](const std::vector<DriveRecord>& r) {
                                                        EXPECT_EQ(r[0].transport, TransportScsi);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Whole scans ---------------------------------------------------------

// BIOS identity sectors of version 1.0.3, BIOS ID 1021, with one byte
// changed: a byte of the version or the ID that is no printable ASCII
// character makes the sector hold no version, as a failed read does; the
// skipped byte 7 and the edges of the printable range do not.
struct BiosSectorCase {
    // Shown through SCOPED_TRACE, so a failure inside the loop tells which sector caused it.
    const char* name;
    int byte;      // -1: the sector as it is
    uint8_t value; // the byte's new value
    // The expected biosVersion. An empty string means that the sector holds no version; the drive
    // is listed with hasBios set all the same.
    const char* version;
};

// Bytes 4 to 6 are the version digits, byte 7 is skipped and bytes 8 to 11 are the ID. A blank at
// byte 5 gives "1. .3.1021" because 0x20 is still printable, and 0x7E at byte 9 gives the ID
// "1~21". One step beyond the range, 0x7F, voids the whole version and not just the one character.
const BiosSectorCase kBiosSectors[] = {
    {"AsWritten", -1, 0, "1.0.3.1021"},
    {"BlankInTheVersion", 5, 0x20, "1. .3.1021"},
    {"TildeInTheId", 9, 0x7E, "1.0.3.1~21"},
    {"NulAtTheSkippedByte", 7, 0x00, "1.0.3.1021"},
    {"NulInTheVersion", 5, 0x00, ""},
    {"NulInTheId", 11, 0x00, ""},
    {"ControlByte", 6, 0x07, ""},
    {"Delete", 8, 0x7F, ""},
    {"HighByteAtFour", 4, 0x80, ""},
    {"Latin1LetterInTheId", 10, 0xE9, ""},
    {"NoBreakSpace", 6, 0xA0, ""},
};

std::string BiosIdentitySector(const BiosSectorCase& c) {
    std::string sector(512, '\0');
    // Eight characters replace eight bytes, so the sector keeps its 512 bytes. '1' lands at byte
    // 4, '0' at 5, '3' at 6, '.' at 7 and "1021" at 8 to 11; the dots between the version digits
    // are added by the reader.
    sector.replace(4, 8, "103.1021");
    // The guard keeps -1 from being cast to size_t, where it would become a huge index.
    if (c.byte >= 0)
        sector[static_cast<size_t>(c.byte)] = static_cast<char>(c.value);
    return sector;
}

// All sectors are tested in a single scan, one drive per table row, with the row index as the
// drive number. Since every drive is expected to be listed in number order, records[n] belongs to
// kBiosSectors[n].
TEST_F(ScanTest, BiosIdentitySectorWithUnprintableBytesHoldsNoVersion) {
    constexpr int kCases = static_cast<int>(std::size(kBiosSectors));
    static_assert(kCases <= 15, "one drive number each");
    for (int n = 0; n < kCases; ++n) {
        simulated::DriveDescription d = makerDrive(n, "KYT VESTRALIN3 480GB", "HE2.10");
        // Supplies the sector as raw bytes instead of the separate version and ID texts, because
        // those could not place a single bad byte at a chosen offset.
        d.extra["bios_id.bin"] = BiosIdentitySector(kBiosSectors[n]);
        backend.addDrive(d);
    }
    Scan();
    const std::vector<DriveRecord> records = Records();
    // Fatal on purpose: the loop below indexes records up to kCases - 1, and a missing drive would
    // also shift each later record against its table row.
    ASSERT_EQ(records.size(), static_cast<size_t>(kCases));
    for (int n = 0; n < kCases; ++n) {
        SCOPED_TRACE(kBiosSectors[n].name);
        EXPECT_TRUE(records[n].hasBios);
        EXPECT_EQ(records[n].biosVersion, QString::fromLatin1(kBiosSectors[n].version));
    }
}

// INQUIRY data whose vendor-specific bytes 9-11 (bytes 45-47) hold the BIOS
// version: one that is not printable ASCII, or missing from a short answer,
// is no version.
struct InquiryVersionCase {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL in the middle and has to carry
    // its length of 12. The literals are split before the "4" so that the digit is not read as
    // part of the \0 or \x07 escape.
    std::string vendorSpecific;
    const char* version;
};

// The version needs all three characters at offsets 9 to 11. "KYT-BIOS 2" ends after offset 9, so
// it gives no version at all and not a partial "2". The NUL and control rows spoil offset 10, the
// last row offset 11.
const InquiryVersionCase kInquiryVersions[] = {
    {"AsWritten", "KYT-BIOS 214", "2.1.4"},
    {"NoVendorBytes", "", ""},
    {"CutAfterTheFirstCharacter", "KYT-BIOS 2", ""},
    {"Nul",
     std::string("KYT-BIOS 2\0"
                 "4",
                 12),
     ""},
    {"ControlByte",
     "KYT-BIOS 2\x07"
     "4",
     ""},
    {"HighByte", "KYT-BIOS 21\xE9", ""},
};

TEST_F(ScanTest, InquiryBiosVersionWithUnprintableBytesHoldsNoVersion) {
    constexpr int kCases = static_cast<int>(std::size(kInquiryVersions));
    for (int n = 0; n < kCases; ++n) {
        simulated::DriveDescription d = makerDrive(n, "KYT Merin M2 512GB", "SE3.01");
        // For the row without vendor bytes the entry is left out altogether, so the drive answers
        // as one that was never given any.
        if (!kInquiryVersions[n].vendorSpecific.empty())
            d.extra["inquiry_vendor_specific"] = kInquiryVersions[n].vendorSpecific;
        backend.addDrive(d);
    }
    Scan();
    const std::vector<DriveRecord> records = Records();
    // The loop pairs record n with table row n, so it may run only when every drive was listed.
    ASSERT_EQ(records.size(), static_cast<size_t>(kCases));
    for (int n = 0; n < kCases; ++n) {
        SCOPED_TRACE(kInquiryVersions[n].name);
        // As with the identity sector, unusable bytes cost the drive its version but neither its
        // place in the list nor its BIOS flag.
        EXPECT_TRUE(records[n].hasBios);
        EXPECT_EQ(records[n].biosVersion, QString::fromLatin1(kInquiryVersions[n].version));
    }
}

TEST_F(ScanTest, NothingOpensGivesTheTwoLinesAndTheCodesInOrder) {
    Scan();
    EXPECT_EQ(LogText(), "Enumeration: Started\r\nEnumeration: Complete\r\n<START>\r\n");
    int count = 7;
    EXPECT_EQ(engine->GetDrives(nullptr, &count), -1) << "no records";
    // The order is part of the contract: scanning is announced, the display is cleared, completion
    // follows, and StatusStarted comes last. The whole sequence is compared, so an extra or
    // repeated code fails too.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{StatusScanningDrives, StatusClear,
                                                  StatusScanComplete, StatusStarted}));
    for (const enginetest::StatusEntry& e : recorder.Statuses()) {
        EXPECT_EQ(e.value, 0);
        // This runs on the test's thread, so a different thread ID shows that the status was sent
        // from another one.
        EXPECT_NE(e.thread, std::this_thread::get_id()) << "sent from the worker";
    }
}

TEST_F(ScanTest, TheCommandLayerLogsIntoTheEnginesLog) {
    // The pointer is cleared first, so the check after the scan can pass only if the scan itself
    // connects the command layer to the engine's log.
    engine->commands.log = nullptr;
    addModel(backend, 0, "KYT TAVO T1 240GB");
    Scan();
    EXPECT_EQ(engine->commands.log, &engine->log);
}

TEST_F(ScanTest, TheDriveBlockAndTheBootLines) {
    addModel(backend, 3, "KYT TAVO T1 240GB", "TV1.10");
    backend.setSystemVolumeDrive(3);
    Scan();
    const QString log = LogText();
    // The padding is part of the expected text. The 17-character model is filled up with blanks to
    // 24 characters and the firmware to its 8, while the ConfigId is empty because this drive has
    // no revision.
    const QString block = QString("***************************************\r\n"
                                  "\\\\.\\PHYSICALDRIVE3\r\n"
                                  "ModelName        : KYT TAVO T1 240GB       \r\n"
                                  "ConfigId         : \r\n"
                                  "Firmware Version : TV1.10  \r\n"
                                  "***************************************\r\n");
    EXPECT_TRUE(log.contains(block)) << log.toStdString();
    // The IDENTIFY report follows the block.
    const int report = log.indexOf(block) + block.size();
    // 22 is the length of the heading "<IDENTIFY DEVICE DATA>". Comparing at exactly this
    // position, and not with contains(), proves that nothing is written between the block and the
    // report.
    EXPECT_EQ(log.mid(report, 22), "<IDENTIFY DEVICE DATA>") << log.mid(report, 80).toStdString();
    // The first number is the drive with the system volume, the second the drive being scanned.
    // Both are 3 here, which is what makes the record a boot drive.
    EXPECT_TRUE(log.contains("Primary Drive         : 3\r\nCurrent Drive         : 3\r\n"));
    const std::vector<DriveRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].isBootDrive);
}

TEST_F(ScanTest, NoSystemVolumeLogsOneHundred) {
    addModel(backend, 2, "KYT TAVO T1 240GB");
    // -1 means that no simulated drive holds the system volume. The log then shows 100 as the
    // primary drive, which does not match drive 2, so isBootDrive stays false.
    backend.setSystemVolumeDrive(-1);
    Scan();
    EXPECT_TRUE(LogText().contains("Primary Drive         : 100\r\nCurrent Drive         : 2\r\n"));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_FALSE(Records()[0].isBootDrive);
}

TEST_F(ScanTest, TheRecordsTextsComeFromTheIdentifyData) {
    simulated::DriveDescription d = makerDrive(5, "KYT TAVO T1 120GB", "SE1.03");
    d.capacityBytes = 120034123776ull;
    // Replaces the IDENTIFY data with a sector whose every tested field is known. The sector count
    // comes from the byte size, 120034123776 / 512 = 234441648, so both sources of the capacity
    // agree.
    d.identify = simulated::IdentifyBuilder()
                     .model("KYT TAVO T1 120GB")
                     .serial("KYT12T0316000154")
                     .firmware("SE1.03")
                     .sectors(d.capacityBytes / 512)
                     .worldWideName(wwnWithOui(settings::kMakerOui, 0x6789abcdeull))
                     .build();
    backend.addDrive(d);
    Scan();
    const std::vector<DriveRecord> r = Records();
    ASSERT_EQ(r.size(), 1u);
    // The texts keep the blanks that pad them: model and serial are 20 characters long here, the
    // firmware 8. Code that compares or shows them has to allow for that.
    EXPECT_EQ(r[0].model, "KYT TAVO T1 120GB   ");
    EXPECT_EQ(r[0].serial, "KYT12T0316000154    ");
    EXPECT_EQ(r[0].firmware, "SE1.03  ");
    // The text counts in decimal units: 120034123776 bytes are about 120.03 GB, whereas dividing
    // by 1024 three times would give about 111.8.
    EXPECT_EQ(r[0].capacityText, "120GB");
    // Only the low 32 bits are kept. The size exceeds 27 times 2^32, so the field holds 4070006784
    // and cannot serve as the size by itself.
    EXPECT_EQ(r[0].capacityLow, uint32_t(120034123776ull & 0xFFFFFFFFu));
    EXPECT_EQ(r[0].oui, QLatin1String(settings::kMakerOui));
    // The layout is the leading digit 5, the three bytes of the OUI with dashes between them, and
    // then the nine hex digits of the vendor's 36-bit part, 6789abcde.
    EXPECT_EQ(r[0].wwnText, QString("5-%1-%2-%3 6789abcde")
                                .arg(QLatin1String(settings::kMakerOui).mid(0, 2))
                                .arg(QLatin1String(settings::kMakerOui).mid(2, 2))
                                .arg(QLatin1String(settings::kMakerOui).mid(4, 2)));
    EXPECT_EQ(r[0].driveNumber, 5);
    EXPECT_EQ(r[0].unformattedFlag, 0u);
    // The record must hold the full 512-byte sector unchanged, not just the fields decoded from
    // it.
    EXPECT_EQ(0, std::memcmp(r[0].identify, d.identify.data(), 512));
    EXPECT_EQ(engine->GetSmartData(0), nullptr) << "no SMART data after a scan";
}

// The transport that the drive's storage queries gave at the start changes
// before the scan asks for it again: from the size query on, the adapter
// query fails, so the last GetTransport does not recognise the bus.
TEST_F(ScanTest, AnUnknownBusIsListedWithItsWarning) {
    simulated::SimulatedDrive& d = backend.addDrive(makerDrive(0, "KYT TAVO T1 240GB"));
    d.setRecording(true); // the observer sees the requests the drive records
    // The fault is added from inside the observer, so its timing follows the scan's own requests.
    // Property queries before the size query still succeed, which lets the drive get as far as the
    // size query; setting the fault up front would make them fail as well.
    d.setObserver([&d](const simulated::RecordedRequest& r) {
        if (r.code == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX)
            d.addFault(FaultMatch{IOCTL_STORAGE_QUERY_PROPERTY, -1, -1, -1}, Fault{});
    });
    Scan();
    const QString log = LogText();
    // The four lines are matched as one string, so they must follow each other directly: both
    // interface queries fail for drive 0, and the warning comes after them.
    EXPECT_TRUE(log.contains("Current Drive         : 0\r\n"
                             "Call for MINIPORT Interface Determination Fail 0\r\n"
                             "Call for SATA/SCSI Interface Determination Fail 0\r\n"
                             "Warning: unknown bus type\r\n"))
        << log.toStdString();
    const std::vector<DriveRecord> r = Records();
    ASSERT_EQ(r.size(), 1u);
    // An unknown transport is recorded as such and does not drop the drive.
    EXPECT_EQ(r[0].transport, TransportUnknown);
}

// The drive numbers have gaps, so a mix-up between the index in the table and the drive number
// would show.
TEST_F(ScanTest, ARescanAfterARemovalListsOneDriveLess) {
    for (int n : {1, 4, 7})
        addModel(backend, n, "KYT TAVO T1 240GB");
    Scan();
    ASSERT_EQ(ListedNumbers(), (std::vector<int>{1, 4, 7}));
    DriveRecord out;
    // The second argument is the index in the table, not the drive number: index 2 is drive 7. A
    // return of 0 means that the record was filled in.
    EXPECT_EQ(engine->GetDriveInfo(&out, 2), 0);

    backend.removeDrive(4);
    Scan();
    EXPECT_EQ(ListedNumbers(), (std::vector<int>{1, 7}));
    EXPECT_EQ(engine->GetDriveInfo(&out, 2), -1) << "the old last index is gone";
    EXPECT_EQ(engine->GetDriveInfo(&out, 1), 0);
    EXPECT_EQ(out.path, pathOf(7)) << "drive 7 moved to index 1";
}

// The three drives leave the per-drive work by different routes: one is listed, one has a foreign
// OUI, and one has no known family name and a V in its firmware. The handle must be closed on each
// route.
TEST_F(ScanTest, EveryDriveIsClosedAgain) {
    addModel(backend, 0, "KYT TAVO T1 240GB");
    backend.addDrive(foreignDrive(1));
    addModel(backend, 2, "KYT UNKNOWN FAMILY", "TV1.10");
    Scan();
    EXPECT_EQ(engine->driveHandle, INVALID_HANDLE_VALUE);
}

TEST_F(ScanTest, TheTableIsPublishedBeforeScanComplete) {
    addModel(backend, 0, "KYT TAVO T1 240GB");
    addModel(backend, 1, "KYT TAVO T1 240GB");
    // The hook writes these while statuses are sent from the worker and the test's thread reads
    // them later, hence atomics. The start value -1 would remain if a status code never arrived,
    // so that case cannot pass for an empty table.
    std::atomic<int> countAtComplete{-1};
    std::atomic<int> countAtStart{-1};
    // The hook asks the engine for its table at the very moment a status is sent. This checks what
    // a client sees when it reacts to the code at once, which a query after the scan could not
    // show.
    recorder.SetHook([&](int code) {
        int count = 0;
        // With a null record pointer GetDrives only reports the count. A negative result means
        // that there are no records, and the hook stores it as 0.
        const int result = engine->GetDrives(nullptr, &count);
        if (code == StatusScanningDrives)
            countAtStart = result < 0 ? 0 : count;
        if (code == StatusScanComplete)
            countAtComplete = result < 0 ? 0 : count;
    });
    Scan();
    // The hook holds references to the local variables of this test, so it is removed before they
    // go out of scope.
    recorder.SetHook(nullptr);
    EXPECT_EQ(countAtStart, 0);
    EXPECT_EQ(countAtComplete, 2);
}

// Compares member by member because a memcmp over the whole record would compare the internals of
// the QString members and any padding. The byte arrays are compared at full length, past any NUL.
// A member added to DriveRecord has to be added here too, or a difference in it goes unnoticed.
bool SameRecord(const DriveRecord& a, const DriveRecord& b) {
    return a.path == b.path && a.displayName == b.displayName && a.driveNumber == b.driveNumber &&
           a.controllerGeneration == b.controllerGeneration && a.model == b.model &&
           a.wwnText == b.wwnText && a.capacityText == b.capacityText && a.serial == b.serial &&
           a.firmware == b.firmware && a.oui == b.oui && a.biosVersion == b.biosVersion &&
           std::memcmp(a.configId, b.configId, 8) == 0 && a.vendorWordA == b.vendorWordA &&
           a.vendorWordB == b.vendorWordB && std::memcmp(a.dieSizeText, b.dieSizeText, 40) == 0 &&
           a.capacityLow == b.capacityLow && a.unformattedFlag == b.unformattedFlag &&
           a.isBootDrive == b.isBootDrive && a.hasBios == b.hasBios && a.transport == b.transport &&
           a.platformType == b.platformType && std::memcmp(a.identify, b.identify, 512) == 0;
}

// Scans the same drives twice, first with logging on and then with it off, and compares the
// records. This guards against work that the scan needs ending up in a branch that runs only when
// logging is on.
TEST_F(ScanTest, LoggingOffWritesNothingAndListsTheSame) {
    // The set covers several routes through the scan: a Sorvik drive, a boot drive with a BIOS
    // version, and a foreign drive that is rejected. Two of the three are listed.
    backend.addDrive(sorvikDrive(1, "KYT SV240 SSD"));
    simulated::DriveDescription bios = makerDrive(3, "KYT VESTRALIN3 480GB", "HE2.10");
    bios.extra["bios_version"] = "1.0.3";
    bios.extra["bios_id"] = "1021";
    backend.addDrive(bios);
    backend.addDrive(foreignDrive(4));
    backend.setSystemVolumeDrive(3);

    Scan();
    const std::vector<DriveRecord> logged = Records();
    // Shows that logging really worked in the first scan; otherwise the silence of the second
    // would prove nothing.
    EXPECT_TRUE(LogText().contains("Primary Drive"));
    EXPECT_FALSE(engine->identityData.report.isEmpty());
    // The file of the first scan is removed so that any file found later must come from the
    // second. Fatal, since a leftover file would make those checks meaningless.
    ASSERT_TRUE(QFile::remove(LogPath()));

    // The report of the first scan is still in memory. Without clearing it, the check for an empty
    // report below would see the old text.
    engine->identityData.ClearReport();
    engine->log.enabled = 0;
    Scan();
    const std::vector<DriveRecord> quiet = Records();
    EXPECT_FALSE(QFile::exists(LogPath())) << "no line in any file";
    // Looks for files of any name in the test's directory, so output under a name other than the
    // usual log path is caught too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(engine->identityData.report.isEmpty()) << "no report built";
    // Both size checks are fatal because the loop indexes the two vectors side by side. The fixed
    // 2 also rules out two empty lists comparing as equal.
    ASSERT_EQ(quiet.size(), 2u);
    ASSERT_EQ(logged.size(), quiet.size());
    for (size_t i = 0; i < quiet.size(); ++i)
        EXPECT_TRUE(SameRecord(logged[i], quiet[i])) << i;
}

} // namespace
