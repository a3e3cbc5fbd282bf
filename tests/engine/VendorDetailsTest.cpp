// GetIsSorvik against simulated drives: the vendor-data probe in both
// transports, the signature test, the config ID and vendor words, the
// generation, the unlock, the warranty lines, the flash identification and
// the die-size text, and drives that answer wrongly or with garbage.
#include "VendorStepHarness.h"

#include <cstring>

using namespace vendortest;
using simulated::Fault;
using simulated::FaultMatch;

namespace {

// Kept apart from unlockBlock so that ConfigIdTest can check that the unlock starts directly after
// the config ID line, without matching the rest of the block.
constexpr char kUnlockBlockStart[] = "DiagUnlock Enter\r\n";

// Drive descriptions take their extra values as text, so the signature bytes are written as two
// digits each, high half first: 0x5A becomes "5a".
std::string hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// The log of an unlock that succeeds. Its three ready lines belong to the three status reads in
// the wire shape KSASKS: after the diagnostic request, after its answer, and after the unlock
// command. The ready lines name C0h 00h for the first two and C0h 01h for the last.
QString unlockBlock(const char* transportLine = kTransportLine) {
    return QString(kUnlockBlockStart) + transportLine + "DiagUnlock sending GetDiagInfo\r\n" +
           readyStatus(0xC0, 0x00) + "DiagUnlock sending GetDiagInfo read\r\n" +
           readyStatus(0xC0, 0x00) + "DiagUnlock sending DiagUnlock command\r\n" +
           readyStatus(0xC0, 0x01) + "DiagUnlock Exit\r\n";
}

// The log of a format read that succeeds, with one ready line after the request and one after the
// data. The blanks before some line ends and the empty line at the close are part of the text,
// since AtaSorvikDriveOnTheWire compares the log exactly.
QString readFormatBlock() {
    return QString("ReadFormat Enter\r\n") + kTransportLine +
           "ReadFormat sending Format read request \r\n" + readyStatus(0xC0, 0x03) +
           "ReadFormat sending Format read data command \r\n" + readyStatus(0xC0, 0x03) +
           "ReadFormat Exit\r\n\r\n";
}

// The defaults, 512-byte sectors and alignment 0, are the values expected when a test leaves those
// format words alone. The block ends with an empty line, which is matched too.
QString warranty(int years, uint32_t sectors, int size = 512, int alignment = 0) {
    return QString("Warranty Period : %1 year(s)\r\nLogical Capacity: %2 sectors\r\n"
                   "Sector Size     : %3\r\nSector Alignment: %4\r\n\r\n")
        .arg(years)
        .arg(sectors)
        .arg(size)
        .arg(alignment);
}

// The sector count of the harness's drive (120,034,123,776 bytes).
constexpr uint32_t kSectors = 234441648;

class VendorDetailsTest : public VendorStepTest {
protected:
    // The probe's outputs, filled with junk first: the probe must write them all.
    struct Outputs {
        char configId[8];
        uint32_t vendorWordA = 0xDEADBEEF;
        uint32_t vendorWordB = 0xDEADBEEF;
        char dieSizeText[40];
        int generation = 99;
        // The junk has no NUL in either array. A probe that returns early without filling its
        // outputs therefore shows up as x's, y's or 0xDEADBEEF instead of passing as zeros.
        Outputs() {
            std::memset(configId, 'x', sizeof configId);
            std::memset(dieSizeText, 'y', sizeof dieSizeText);
        }
        std::string configText() const {
            return std::string(configId, strnlen(configId, sizeof configId));
        }
        // The text up to its NUL; empty when the 40 bytes hold none.
        std::string dieText() const {
            const size_t n = strnlen(dieSizeText, sizeof dieSizeText);
            return n < sizeof dieSizeText ? std::string(dieSizeText, n) : std::string();
        }
        // Looks from the first NUL to the end of the array, so a leftover 'y' fails. An array
        // without a NUL gives true, because the loop has nothing to visit; dieText returns an
        // empty string in that case, so callers check the text as well.
        bool zeroAfterText() const {
            for (size_t i = strnlen(dieSizeText, sizeof dieSizeText); i < sizeof dieSizeText; ++i)
                if (dieSizeText[i] != 0)
                    return false;
            return true;
        }
    };

    // Does not open a drive. The test calls openDrive first, or leaves that out on purpose, as
    // NoOpenDriveAnswersFalseWithoutCommands does.
    bool probe(Outputs& o) {
        return engine->GetIsSorvik(o.configId, o.vendorWordA, o.vendorWordB, o.dieSizeText,
                                   o.generation);
    }

    static simulated::DriveDescription sorvik(Transport t, const char* flash = "MT29F64G08CBAAA") {
        simulated::DriveDescription d = vendorDrive(1, t);
        d.extra["flash_id"] = flash;
        return d;
    }

    // The defaults of a negative answer: zeros for the ID and words, but generation 1 and a
    // die-size text that is still filled in. The ID is compared over all eight bytes, so junk
    // behind a leading NUL is caught.
    void expectNotSorvik(const Outputs& o) {
        EXPECT_EQ(std::string(o.configId, 8), std::string(8, '\0'));
        EXPECT_EQ(o.vendorWordA, 0u);
        EXPECT_EQ(o.vendorWordB, 0u);
        EXPECT_EQ(o.generation, 1);
        EXPECT_FALSE(o.dieText().empty()) << "a NUL-terminated die-size text";
        EXPECT_TRUE(o.zeroAfterText());
    }
};

TEST_F(VendorDetailsTest, AtaSorvikDriveOnTheWire) {
    openDrive(sorvik(Transport::Ata));
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_EQ(o.configText(), "1SCT0001");
    EXPECT_EQ(o.vendorWordA, 0x00011A03u);
    EXPECT_EQ(o.vendorWordB, 0x00000120u);
    EXPECT_EQ(o.generation, 1);
    EXPECT_EQ(o.dieText(), "Die Size: 64Gb");
    EXPECT_TRUE(o.zeroAfterText());
    EXPECT_TRUE(drive->vendorUnlocked());

    // In the shape strings K is a key write, S a status read and A the read of an answer. The
    // order matters: the format and flash requests come only after the unlock.
    const std::vector<Wire> w = wire();
    // Diagnostic info, unlock, format read, flash identification.
    ASSERT_EQ(shape(w), "KSAS"
                        "KSASKS"
                        "KSAS"
                        "KSAS");
    for (const Wire& x : w)
        EXPECT_EQ(x.code, IOCTL_ATA_PASS_THROUGH);
    Bytes diagRequest(512, 0);
    // The first word of a key is sent low byte first, so the diagnostic request C000h is 00 C0 and
    // the flash request C002h is 02 C0. The rest of the 512 bytes must be zero.
    diagRequest[1] = 0xC0;
    EXPECT_EQ(w[0].data, diagRequest);
    EXPECT_EQ(w[0].timeout, 10u);
    EXPECT_EQ(w[2].timeout, 10u);
    Bytes flashRequest(512, 0);
    flashRequest[0] = 0x02;
    flashRequest[1] = 0xC0;
    // The first three exchanges take 4 + 6 + 4 = 14 commands, so the flash key is command 14 and
    // its answer command 16, after one status read.
    EXPECT_EQ(w[14].data, flashRequest);
    EXPECT_EQ(w[14].timeout, 10u);
    EXPECT_EQ(w[16].timeout, 10u);
    EXPECT_TRUE(recorder.Codes().empty());

    // The exact log in the order of the exchanges. For this flash ID the last line reads "64 Gb"
    // and ends in a bare line feed, while the text handed back to the caller is "Die Size: 64Gb".
    const QString expected = QString(kTransportLine) + readyStatus(0xC0, 0x00) +
                             readyStatus(0xC0, 0x00) + "GetIsSorvik ConfigID:1SCT0001\r\n" +
                             unlockBlock() + readFormatBlock() + warranty(3, kSectors) +
                             readyStatus(0xC0, 0x02) + readyStatus(0xC0, 0x02) + "Die Size:64 Gb\n";
    EXPECT_EQ(logText(), expected);
}

TEST_F(VendorDetailsTest, ScsiDriveProbesThroughSatAndAsksTheFlashThroughAta) {
    simulated::DriveDescription d = sorvik(Transport::Scsi, "JS28F00AP33DBDA");
    d.acceptsAtaPassThrough = true; // a SCSI miniport that passes ATA frames too
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_EQ(o.configText(), "1SCT0001");
    EXPECT_EQ(o.dieText(), "Die Size: 32Gb");

    const std::vector<Wire> w = wire();
    // The status is read only on an ATA transport: no status reads at all,
    // even around the flash identification's ATA frames.
    ASSERT_EQ(shape(w), "KA"
                        "KAK"
                        "KA"
                        "KA");
    // The shape has 2 + 3 + 2 = 7 commands before the flash identification, so commands 0 to 6 go
    // through SCSI and 7 and 8 through ATA.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(w[i].code, IOCTL_SCSI_PASS_THROUGH) << i;
    EXPECT_EQ(w[7].code, IOCTL_ATA_PASS_THROUGH) << "the flash identification";
    EXPECT_EQ(w[8].code, IOCTL_ATA_PASS_THROUGH);
    EXPECT_TRUE(isKey(w[7], kFlashId, 0));
    EXPECT_EQ(slice(w[0].data, 0, 4), (Bytes{0x00, 0xC0, 0x00, 0x00}));
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(VendorDetailsTest, ScsiOnlyDriveGetsNoFlashIdentification) {
    openDrive(sorvik(Transport::Scsi));
    Outputs o;
    // Failing to identify the flash does not change the platform answer; it only leaves the die
    // size unknown.
    EXPECT_TRUE(probe(o)) << "the answer was decided by the vendor data";
    // The refused flash request leaves the format data in the data-in buffer.
    EXPECT_EQ(o.dieText(), "Flash: UNKNOWN");
    const std::vector<Wire> w = wire();
    ASSERT_EQ(shape(w), "KA"
                        "KAK"
                        "KA"
                        "K");
    EXPECT_FALSE(w.back().succeeded);
    EXPECT_TRUE(logText().endsWith("Flash: UNKNOWN\r\n"));
}

// One byte of the signature differs: not a Sorvik-platform drive.
class WrongSignatureTest : public VendorDetailsTest, public ::testing::WithParamInterface<int> {};

TEST_P(WrongSignatureTest, AnswersFalseAndStillTriesTheUnlock) {
    uint8_t signature[16];
    std::memcpy(signature, settings::kVendorSignature, 16);
    // Flipping one bit guarantees that the byte differs, whatever its value. The cases 0, 7 and 15
    // cover both ends and the middle, so a comparison that stops short of 16 bytes would be
    // noticed.
    signature[GetParam()] ^= 0x01;
    simulated::DriveDescription d = sorvik(Transport::Ata);
    d.extra["vendor_signature"] = hex(signature, 16);
    d.extra["config_id"] = "2SCT0001"; // would be generation 2 if it were taken
    openDrive(d);
    Outputs o;
    EXPECT_FALSE(probe(o));
    expectNotSorvik(o);

    const std::vector<Wire> w = wire();
    // A wrong signature does not stop the unlock, and this drive accepts it. The format and flash
    // requests still stay away, so they depend on the signature and not on the unlock alone.
    EXPECT_GE(findKey(w, kUnlock, 1), 0) << "the unlock is tried";
    EXPECT_TRUE(drive->vendorUnlocked());
    EXPECT_EQ(findKey(w, kFormat, 0), -1);
    EXPECT_EQ(findKey(w, kFlashId, 0), -1);
    // Diagnostic info, unlock, then the two closing polls.
    EXPECT_EQ(shape(w), "KSAS"
                        "KSASKS"
                        "S"
                        "S");
    const QString text = logText();
    EXPECT_FALSE(text.contains("GetIsSorvik ConfigID:"));
    EXPECT_FALSE(text.contains("Warranty"));
    EXPECT_TRUE(text.endsWith("Flash: UNKNOWN\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Bytes, WrongSignatureTest, ::testing::Values(0, 7, 15));

TEST_F(VendorDetailsTest, ConfigIdStartingWith2IsGeneration2) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    d.extra["config_id"] = "2SCT0001";
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_EQ(o.generation, 2);
}

struct ConfigCase {
    const char* configId;
    const char* logLine;
    int generation;
};

class ConfigIdTest : public VendorDetailsTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigIdTest, TakenAsReadAndLoggedUpToItsNul) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    d.extra["config_id"] = GetParam().configId;
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o));
    // A shorter ID must be followed by zeros up to the eighth byte: "1AB" is expected as three
    // characters and five zero bytes.
    Bytes expected(8, 0);
    std::memcpy(expected.data(), GetParam().configId, strlen(GetParam().configId));
    EXPECT_EQ(Bytes(o.configId, o.configId + 8), expected);
    EXPECT_EQ(o.generation, GetParam().generation);
    const QString text = logText();
    // Joining the neighbouring lines checks the place of the ID line too: right after the last
    // ready line of the diagnostic read and right before the unlock.
    EXPECT_TRUE(
        text.contains(QString(readyStatus(0xC0, 0x00)) + GetParam().logLine + kUnlockBlockStart))
        << text.toStdString();
}

// The generation follows the first character: "28CHARS8" gives 2, the others and the empty ID give
// 1. The eight-character IDs have no NUL, so the log line must stop at the end of the array.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigIdTest,
    ::testing::Values(ConfigCase{"ABCDEFGH", "GetIsSorvik ConfigID:ABCDEFGH\r\n", 1},
                      ConfigCase{"28CHARS8", "GetIsSorvik ConfigID:28CHARS8\r\n", 2},
                      ConfigCase{"1AB", "GetIsSorvik ConfigID:1AB\r\n", 1},
                      ConfigCase{"", "GetIsSorvik ConfigID:\r\n", 1}));

struct WarrantyCase {
    const char* lifeSeconds;
    int years;
};

class WarrantyTest : public VendorDetailsTest,
                     public ::testing::WithParamInterface<WarrantyCase> {};

// A year counts as 365 days, 31,536,000 seconds, and a part of a year is dropped: 94,607,999
// seconds give 2 years and one second more gives 3. The largest 32-bit value gives 136, which
// holds only if the life is read as unsigned.
TEST_P(WarrantyTest, WholeYearsOfLife) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    d.extra["format_life_seconds"] = GetParam().lifeSeconds;
    d.extra["sector_alignment"] = "1";
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o));
    const QString text = logText();
    EXPECT_TRUE(
        text.contains("ReadFormat Exit\r\n\r\n" + warranty(GetParam().years, kSectors, 512, 1)))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lives, WarrantyTest,
                         ::testing::Values(WarrantyCase{"63072000", 2}, WarrantyCase{"94607999", 2},
                                           WarrantyCase{"94608000", 3}, WarrantyCase{"0", 0},
                                           WarrantyCase{"31535999", 0},
                                           WarrantyCase{"4294967295", 136}));

// Words 6-7 = 9A80h, 05A3h: little-endian 05A39A80h = 94,608,000 seconds.
TEST_F(VendorDetailsTest, WarrantyReadsWords6And8AsTheLowHalves) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    Bytes format = patternedFormat();
    putLe16(format, 12, 0x9A80);
    putLe16(format, 14, 0x05A3);
    // Words 8 and 9 form the capacity in the same way: 4BB0h and 0DF9h make 0DF94BB0h, which is
    // 234,441,648 sectors. Words 10 and 11 are the sector size and alignment, set here to values
    // other than the defaults.
    putLe16(format, 16, 0x4BB0);
    putLe16(format, 18, 0x0DF9);
    putLe16(format, 20, 4096);
    putLe16(format, 22, 7);
    describeFormat(d, format);
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_TRUE(logText().contains(warranty(3, 0x0DF94BB0, 4096, 7)));
}

TEST_F(VendorDetailsTest, AFailedReadFormatLeavesOutTheWarrantyButNotTheFlash) {
    openDrive(sorvik(Transport::Ata, "H27UBG8T2BTR"));
    drive->setSctBusyPolls(1);
    // The fault is set only in the pause after the format key, so the earlier diagnostic read and
    // the unlock succeed. The busy poll is what gives the test that pause.
    atPauseAfterKey(kFormat, 0, [this] { faultNextLogRead(Fault::FailRequest); });
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_GE(findKey(wire(), kFlashId, 0), 0);
    EXPECT_EQ(o.dieText(), "Die Size: 32Gb");
    const QString text = logText();
    EXPECT_FALSE(text.contains("Warranty"));
    EXPECT_TRUE(text.endsWith("Die Size: 32Gb\r\n"));
}

// The drive is reset while it works on the format read: it aborts the read
// of the answer it no longer has, and no warranty of zeros is logged.
TEST_F(VendorDetailsTest, AnAbortedFormatAnswerReadLeavesOutTheWarranty) {
    openDrive(sorvik(Transport::Ata));
    drive->setSctBusyPolls(1);
    // The reset also waits for the pause after the format key, when the request has been sent but
    // its answer has not been read. The log check then expects the error directly after the line
    // announcing the data read.
    atPauseAfterKey(kFormat, 0, [] { resetDriveAside("\\\\.\\PHYSICALDRIVE1"); });
    Outputs o;
    probe(o);
    const QString text = logText();
    EXPECT_TRUE(text.contains("ReadFormat sending Format read data command \r\n"
                              "DriveCommand ERROR taskfile status4\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Warranty"));
}

TEST_F(VendorDetailsTest, AFailedUnlockIsLoggedAndStopsTheFollowOnReads) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    // With this key in the drive the engine's unlock is refused. The signature and config ID were
    // read before that, so the drive still counts as Sorvik and keeps its ID; only the reads that
    // need the unlock are skipped.
    d.extra["unlock_key"] = "000102030405060708090a0b0c0d0e0f";
    openDrive(d);
    Outputs o;
    EXPECT_TRUE(probe(o)) << "the vendor data decided";
    EXPECT_EQ(o.configText(), "1SCT0001");
    const std::vector<Wire> w = wire();
    EXPECT_EQ(findKey(w, kFormat, 0), -1);
    EXPECT_EQ(findKey(w, kFlashId, 0), -1);
    const QString text = logText();
    EXPECT_TRUE(text.contains("DiagUnlock Exit\r\nERROR: DiagUnlock failed\r\n"));
    EXPECT_FALSE(text.contains("Warranty"));
    EXPECT_EQ(o.dieText(), "Flash: UNKNOWN");
}

TEST_F(VendorDetailsTest, AForeignDriveIsNotSorvik) {
    simulated::DriveDescription d = sorvik(Transport::Ata);
    // Without this entry the drive fails both the platform test and the unlock, unlike the
    // wrong-signature drive, whose unlock succeeds.
    d.extra.erase("vendor");
    openDrive(d);
    Outputs o;
    EXPECT_FALSE(probe(o));
    expectNotSorvik(o);
    EXPECT_TRUE(logText().contains("ERROR: DiagUnlock failed\r\n"));
}

TEST_F(VendorDetailsTest, GarbageAnswersAreNotTaken) {
    openDrive(sorvik(Transport::Ata));
    FaultMatch match;
    // B0h with feature D5h is the ATA command SMART READ LOG, which carries the SCT status as well
    // as the answers. The garbage therefore reaches the status check, not just the vendor data.
    match.ataCommand = 0xB0;
    match.ataFeature = 0xD5;
    Fault fault;
    fault.kind = Fault::Garbage;
    drive->addFault(match, fault);
    Outputs o;
    EXPECT_FALSE(probe(o));
    expectNotSorvik(o);
    EXPECT_GT(recorder.CountOf(StatusSctStatusFailed), 0) << "garbage is no SCT status";
}

// The drive is added to the backend but not opened. The empty request list shows that the probe
// gives its default answers without reaching for a drive that happens to be there.
TEST_F(VendorDetailsTest, NoOpenDriveAnswersFalseWithoutCommands) {
    backend.addDrive(sorvik(Transport::Ata));
    Outputs o;
    EXPECT_FALSE(probe(o));
    expectNotSorvik(o);
    EXPECT_EQ(o.dieText(), "Flash: UNKNOWN");
    EXPECT_TRUE(backend.requests().empty());
}

// Every rule family through a drive's own flash identification.
struct FlashCase {
    const char* name;
    // Owned as a string because some IDs are built at run time from repeated characters; a pointer
    // into such a temporary would not outlive the case list.
    std::string flashId;
    const char* dieSizeText;
    const char* logLine;
};

void PrintTo(const FlashCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashTextTest : public VendorDetailsTest, public ::testing::WithParamInterface<FlashCase> {};

// The log must end with the two ready lines of the flash exchange and then the result, so the
// die-size line is the last thing the probe writes.
TEST_P(FlashTextTest, DieSizeFromTheDrive) {
    openDrive(sorvik(Transport::Ata, GetParam().flashId.c_str()));
    Outputs o;
    EXPECT_TRUE(probe(o));
    EXPECT_EQ(o.dieText(), GetParam().dieSizeText);
    EXPECT_TRUE(o.zeroAfterText());
    const QString text = logText();
    EXPECT_TRUE(text.endsWith(QString(readyStatus(0xC0, 0x02)) + readyStatus(0xC0, 0x02) +
                              QString::fromLatin1(GetParam().logLine)))
        << text.toStdString();
}

// For MT parts the letters after the width matter: 64G with CB stays 64Gb, 128G with CF is halved
// to 64Gb. The JS parts differ in one letter, DBFA for 64Gb and DBDA for 32Gb. An underscore
// separates parts: in HFirst the leading H part decides, and a malformed MT part gives way to the
// JS part behind it. The two IDs of 80 bytes, 2 + 76 + 2 and 6 + 74, contain no separator, so the
// search has to stop by length.
INSTANTIATE_TEST_SUITE_P(
    Rules, FlashTextTest,
    ::testing::Values(
        FlashCase{"MtFactor1", "MT29F64G08CBAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        FlashCase{"MtFactor2", "MT29F128G08CFAAA", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        FlashCase{"MtShortRest", "MT29F64G08", "Die Size: 64Gb", "Die Size:64 Gb\n"},
        FlashCase{"JsF", "JS28F00AP33DBFA", "Die Size: 64Gb", "Die Size: 64Gb\r\n"},
        FlashCase{"JsD", "JS28F00AP33DBDA", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        FlashCase{"H", "H27UBG8T2BTR", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        FlashCase{"HFirst", "HX_MT29F64G08CBAAA", "Die Size: 32Gb", "Die Size: 32Gb\r\n"},
        FlashCase{"NoRule", "ABC_XYZ", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        FlashCase{"EightyWithoutSeparator", "JS" + std::string(76, 'Q') + "DA", "Die Size: 64Gb",
                  "Die Size: 64Gb\r\n"},
        FlashCase{"MalformedMtThenJs", "MT29F64G_JS28F00AP33DBDA", "Die Size: 32Gb",
                  "Die Size: 32Gb\r\n"},
        FlashCase{"MalformedMtAlone", "MT29FG08CBAAA", "Flash: UNKNOWN", "Flash: UNKNOWN\r\n"},
        FlashCase{"GarbageBytes", "MT\xF0\xF1\xF2\xF3" + std::string(74, '\xFE'), "Flash: UNKNOWN",
                  "Flash: UNKNOWN\r\n"}),
    [](const ::testing::TestParamInfo<FlashCase>& info) { return std::string(info.param.name); });

} // namespace
