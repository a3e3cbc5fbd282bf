// Writes the seed corpora of the fuzz targets: real-looking drive sectors
// from the demo set, frames as the program sends them, kernel answers as the
// back end's tests give them, drive.conf samples, packages built by the
// tests' package writer and HTTP answers. Run with the corpus folder:
//   fuzz_make_seeds fuzz/corpus
// Each seed's name says what it is. Running again writes the same files,
// except the scan records: the drive's unlock challenge is fresh.
#include "GuiApplication.h"
#include "ReplayDrive.h"

#include "engine/QCDevice.h"
#include "engine/WorkerEvent.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/simulated/SimulatedBackend.h"
#include "platform/win32.h"
#include "tests/support/PackageWriter.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// main sets this from its single argument before any seeds are made, and Write puts every file
// below it. A relative folder is taken from the working directory.
fs::path gRoot;

// The target's folder is made on demand, and an existing seed of the same name is replaced whole.
// Files under names that are no longer produced stay in the corpus until someone removes them.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = gRoot / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}
void AppendText(Bytes& to, const std::string& text) {
    to.insert(to.end(), text.begin(), text.end());
}
// Low byte first whatever the machine: 552 (0x0228) becomes 28 02.
void AppendWord(Bytes& to, uint16_t w) {
    to.push_back(static_cast<uint8_t>(w));
    to.push_back(static_cast<uint8_t>(w >> 8));
}
// Low word first, so together with AppendWord the result is plain little-endian: 0x12345678
// becomes 78 56 34 12. The 64-bit values below are built from two of these, low half first.
void AppendDword(Bytes& to, uint32_t d) {
    AppendWord(to, static_cast<uint16_t>(d));
    AppendWord(to, static_cast<uint16_t>(d >> 16));
}
// Copies the object's memory as it stands, padding included, so T must be trivially copyable. The
// frames in the corpus therefore have the structure layout of the build that wrote them.
template <class T> Bytes BytesOf(const T& value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

// ---- Frames, as DriveRequests.h takes them ----------------------------------

constexpr uint8_t kSelectAta = 0, kSelectAtaDirect = 1, kSelectScsi = 2, kSelectQuery = 4,
                  kSelectNumber = 5, kSelectGeometryEx = 7;

// selector, flags (1: one buffer for both), input length, output length, input.
Bytes Request(uint8_t selector, bool sameBuffer, const Bytes& in, uint16_t outSize) {
    // Six header bytes, then the input. The input's length has only 16 bits here, so it must stay
    // below 65536 bytes or the reader would take its tail for the next request.
    Bytes r{selector, static_cast<uint8_t>(sameBuffer ? 1 : 0)};
    AppendWord(r, static_cast<uint16_t>(in.size()));
    AppendWord(r, outSize);
    Append(r, in);
    return r;
}

// The order of the fields matters: kIdentify and its neighbours are filled by position. Both ATA
// frame builders put the values into the task file in this same order, with a zero as the eighth
// byte.
struct Task {
    uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0xA0,
            command = 0;
};

// An ATA_PASS_THROUGH_EX frame with its sector behind it.
Bytes AtaFrame(const Task& t, bool dataIn, uint32_t dataBytes) {
    ATA_PASS_THROUGH_EX f{};
    f.Length = sizeof f;
    // The direction flag is set only if data moves. With dataBytes at 0 neither flag is set,
    // whatever dataIn says.
    f.AtaFlags = ATA_FLAGS_DRDY_REQUIRED |
                 (dataBytes ? (dataIn ? ATA_FLAGS_DATA_IN : ATA_FLAGS_DATA_OUT) : 0);
    f.DataTransferLength = dataBytes;
    f.TimeOutValue = 10;
    // An offset from the start of the frame: the sector lies directly behind the structure, where
    // the resize below makes room for it.
    f.DataBufferOffset = sizeof f;
    const uint8_t task[8] = {t.features, t.count,  t.lbaLow,  t.lbaMid,
                             t.lbaHigh,  t.device, t.command, 0};
    std::memcpy(f.CurrentTaskFile, task, 8);
    Bytes b = BytesOf(f);
    b.resize(sizeof f + dataBytes, 0);
    return b;
}

// The direct form names its data by a pointer instead of an offset. A pointer means nothing in a
// seed file, so it stays null and no sector follows the structure.
Bytes AtaDirectFrame(const Task& t, uint32_t dataBytes) {
    ATA_PASS_THROUGH_DIRECT f{};
    f.Length = sizeof f;
    f.AtaFlags = ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_IN;
    f.DataTransferLength = dataBytes;
    f.TimeOutValue = 10;
    const uint8_t task[8] = {t.features, t.count,  t.lbaLow,  t.lbaMid,
                             t.lbaHigh,  t.device, t.command, 0};
    std::memcpy(f.CurrentTaskFile, task, 8);
    return BytesOf(f);
}

// A SCSI_PASS_THROUGH frame with room for 32 sense bytes and its data.
Bytes ScsiFrame(const Bytes& cdb, uint8_t dataIn, uint32_t dataBytes) {
    // Three parts lie one behind the other: the structure, 32 bytes of sense, then the data. The
    // two offsets and the final resize must agree on that, so a change of the sense length has to
    // be made in all of them.
    SCSI_PASS_THROUGH f{};
    f.Length = sizeof f;
    f.CdbLength = static_cast<UCHAR>(cdb.size());
    f.SenseInfoLength = 32;
    f.DataIn = dataIn;
    f.DataTransferLength = dataBytes;
    f.TimeOutValue = 10;
    f.SenseInfoOffset = sizeof f;
    f.DataBufferOffset = sizeof f + 32;
    // Cdb holds 16 bytes, which SatCdb fills exactly and the INQUIRY below uses 6 of. A longer
    // command would write past the field.
    std::memcpy(f.Cdb, cdb.data(), cdb.size());
    Bytes b = BytesOf(f);
    b.resize(sizeof f + 32 + dataBytes, 0);
    return b;
}

// SAT ATA PASS-THROUGH(16) for a PIO data-in command of one sector.
Bytes SatCdb(const Task& t) {
    // 0x08 is protocol 4 (PIO data-in) shifted left by one. 0x0E says that data comes from the
    // device, counted in blocks, with the number in the count field. That count is the fixed 1, so
    // t.count is not used. The zeros ahead of the count and the LBA bytes are the high halves,
    // which a 28-bit command leaves empty.
    return Bytes{0x85,     0x08, 0x0E,     0, t.features, 0,        1,         0,
                 t.lbaLow, 0,    t.lbaMid, 0, t.lbaHigh,  t.device, t.command, 0};
}

// Given in Task's order: features, count, LBA low, mid and high, device, command. The two SMART
// commands share 0xB0 and the 4F/C2 signature and differ in the feature: D0 reads the data, D5
// reads a log, here log E0.
const Task kIdentify{0, 1, 0, 0, 0, 0xA0, 0xEC};
const Task kSmartRead{0xD0, 1, 0, 0x4F, 0xC2, 0xA0, 0xB0};
const Task kSctStatus{0xD5, 1, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0};

Bytes StorageQuery(int32_t property) {
    STORAGE_PROPERTY_QUERY q{};
    q.PropertyId = static_cast<STORAGE_PROPERTY_ID>(property);
    q.QueryType = PropertyStandardQuery;
    return BytesOf(q);
}

// The requests a scan sends a drive, roughly in its order.
Bytes ScanRequests() {
    // Three corpora end in these bytes: simulated_frames, drive_conf and linux_passthrough. Each
    // puts its own prefix in front, so a request added here changes seeds in all of them.
    Bytes r;
    Append(r, Request(kSelectQuery, false, StorageQuery(StorageAdapterProperty), 1024));
    Append(r, Request(kSelectQuery, false, StorageQuery(StorageMiniportProperty), 1024));
    // No input at all. The 12 bytes of output are the three 32-bit fields of a
    // STORAGE_DEVICE_NUMBER.
    Append(r, Request(kSelectNumber, false, {}, 12));
    Append(r, Request(kSelectGeometryEx, false, {}, 256));
    Append(r, Request(kSelectAta, true, AtaFrame(kIdentify, true, 512), 552));
    Append(r, Request(kSelectAta, true, AtaFrame(kSmartRead, true, 512), 552));
    return r;
}

void SimulatedSeeds() {
    for (uint8_t drive = 0; drive < 4; ++drive) {
        // The first byte of each of these seeds is the drive number, and the requests follow it
        // directly without a count.
        Bytes seed{drive};
        Append(seed, ScanRequests());
        Write("simulated_frames", "scan_drive" + std::to_string(drive), seed);
    }
    // The output lengths are literals: 588 is 512 bytes of data plus 76, and the INQUIRY's 172 is
    // 96 plus the same 76. The 96 also stands in the INQUIRY command as its allocation length, so
    // the two must change together.
    Bytes scsi{1};
    Append(scsi,
           Request(kSelectScsi, true, ScsiFrame(SatCdb(kIdentify), SCSI_IOCTL_DATA_IN, 512), 588));
    Append(scsi,
           Request(kSelectScsi, true, ScsiFrame(SatCdb(kSmartRead), SCSI_IOCTL_DATA_IN, 512), 588));
    Append(scsi, Request(kSelectScsi, true,
                         ScsiFrame({0x12, 0, 0, 0, 96, 0}, SCSI_IOCTL_DATA_IN, 96), 172));
    Write("simulated_frames", "scsi_identify_smart_inquiry", scsi);

    Bytes direct{2};
    Append(direct, Request(kSelectAtaDirect, false, AtaDirectFrame(kIdentify, 512), 48));
    Write("simulated_frames", "ata_direct_identify", direct);

    Bytes sct{0};
    Append(sct, Request(kSelectAta, true, AtaFrame(kSctStatus, true, 512), 552));
    Write("simulated_frames", "sct_status_read", sct);
}

// ---- drive.conf ----------------------------------------------------------------

void DriveConfSeeds() {
    // The texts vary in form as well as in content: CRLF beside LF, spaces around the equals sign,
    // a comment line, an empty value, UTF-8 bytes, and booleans written as yes/no, true/false and
    // 0.
    const std::pair<const char*, const char*> confs[] = {
        {"captured_sas", "# a captured drive\nnumber = 4\r\ncapacity=480103981056\n"
                         "port_driver=scsiport\nbus_type=sas\n"
                         "friendly_name=Captured \xC3\x9C SCSI Disk Device\n"
                         "ata_pass_through=no\nscsi_pass_through = yes\ngeometry_ex=0\n"
                         "system_volume=true\nextra.platform=hx\n"},
        {"sorvik_vendor", "number=1\nextra.platform=sorvik\nextra.vendor=sorvik\n"
                          "extra.config_id=1SV12A03\nextra.vendor_word_a=00010203\n"
                          "extra.vendor_word_b=0a0b0c0d\nextra.flash_id=MT29F64G08CBAAA_X\n"
                          "extra.sct_busy_polls=2\nextra.format_life_seconds=94608000\n"},
        {"bios_drive",
         "number=2\nextra.platform=hx\nextra.bios_version=1.0.3\nextra.bios_id=1021\n"},
        {"no_queries", "port_driver=none\nbus_type=26\nfriendly_name=\ndisk_interface=no\n"
                       "device_number=false\ngeometry=0\n"},
        {"old_geometry", "cylinders=1024\ntracks_per_cylinder=255\nsectors_per_track=63\n"
                         "bytes_per_sector=512\nmax_transfer=65536\n"},
    };
    for (const auto& [name, text] : confs) {
        Bytes seed;
        AppendText(seed, text);
        // The zero byte divides the text from the requests. The texts hold none themselves, so the
        // first zero in the seed is always this one, although the requests behind it are full of
        // them.
        seed.push_back(0);
        Append(seed, ScanRequests());
        Write("drive_conf", name, seed);
    }
}

// ---- Sectors from the demo set ---------------------------------------------

void SectorSeeds() {
    const std::unique_ptr<simulated::SimulatedBackend> set = simulated::makeDemoSet();
    for (int number : set->driveNumbers()) {
        const simulated::DriveDescription& d = set->drive(number)->description();
        Bytes identify(d.identify.begin(), d.identify.end());
        // The capacity follows the sector low half first, as identify_report.cpp joins it again. A
        // drive of 480103981056 bytes would give 3362611200 and then 111, since 111 * 2^32 +
        // 3362611200 is that size.
        AppendDword(identify, static_cast<uint32_t>(d.capacityBytes));
        AppendDword(identify, static_cast<uint32_t>(d.capacityBytes >> 32));
        Write("identify_report", "demo_drive" + std::to_string(number), identify);

        // The same SMART sector is written once for each generation, whichever the drive belongs
        // to, so one of the two seeds pairs the data with the other generation's number.
        for (uint8_t generation : {1, 2}) {
            Bytes smart(d.smart.begin(), d.smart.end());
            smart.push_back(generation);
            Write("smart_report",
                  "demo_drive" + std::to_string(number) + "_gen" + std::to_string(generation),
                  smart);
        }
    }
}

// ---- Flash identification ----------------------------------------------------

// The flash text at bytes 170-249 as an ATA string (two characters a word,
// the first in the high byte).
Bytes FlashSector(const std::string& text) {
    // Flipping the lowest bit of the index swaps the characters of each word: "MT29" is stored as
    // T at 170, M at 171, 9 at 172 and 2 at 173. The limit of 80 ends the field at byte 249. In a
    // text of odd length the last character goes to the odd byte of its word and the even byte
    // stays zero.
    Bytes sector(512, 0);
    for (size_t i = 0; i < text.size() && i < 80; ++i)
        sector[170 + (i ^ 1)] = static_cast<uint8_t>(text[i]);
    return sector;
}

void FlashSeeds() {
    const std::pair<const char*, const char*> texts[] = {
        {"mt_part", "MT29F64G08CBAAA_X"},
        {"mt_letter_f", "MT29F128G08CFAAA"},
        {"js_part", "JS29F64G08AAMD1"},
        {"h_part", "H27UBG8T2BTR_MT29F256G08CJAAA"},
        {"unknown", "TC58NVG6D2GTA00"},
        {"full_80",
         "MT29F64G08CBAAAXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    };
    for (const auto& [name, text] : texts) {
        Bytes seed = FlashSector(text);
        // flash_text.cpp reads the 512 bytes as a sector and whatever follows as free text, so
        // each part name is tried both ways: swapped inside the sector and plain behind it.
        AppendText(seed, text);
        Write("flash_text", name, seed);
    }
}

// ---- Packages ------------------------------------------------------------------

Bytes PackageSeed(const QByteArray& name, const QByteArray& package) {
    // One length byte, the name, then the package up to the end of the file. The name must stay
    // below 256 bytes, or its tail would be read as the start of the package.
    Bytes seed{static_cast<uint8_t>(name.size())};
    seed.insert(seed.end(), name.begin(), name.end());
    seed.insert(seed.end(), package.begin(), package.end());
    return seed;
}

// A repeatable pattern in which each seed gives different bytes: seed 1 starts 1, 14, 27, and at
// index 20 the sum 261 wraps to 5. Since 13 is odd, all 256 byte values occur before the pattern
// repeats.
QByteArray Image(int size, int seed) {
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 13 + seed) & 0xFF);
    return image;
}

// The images are 300 to 1300 bytes long, below the limit of 2048 in package_reader.cpp. An intact
// package is therefore not turned away for its size.
void PackageSeeds() {
    using testsupport::PackageWriter;
    using testsupport::PackageWriterEntry;
    Write("package_reader", "one_entry",
          PackageSeed("KYT1021.bin", PackageWriter().add("KYT1021.bin", Image(1000, 1)).build()));
    // The entry asked for is the second one, so the search has to pass over another entry first.
    Write("package_reader", "two_entries_second",
          PackageSeed(
              "1SV12A03",
              PackageWriter().add("E1234", Image(700, 2)).add("1SV12A03", Image(1300, 3)).build()));
    Write("package_reader", "missing_entry",
          PackageSeed("E0688", PackageWriter().add("E1234", Image(300, 4)).build()));
    // The entry claims a payload of 2147483647 bytes while its image has 600.
    PackageWriterEntry lying;
    lying.name = "KYT1041.bin";
    lying.image = Image(600, 5);
    lying.payloadSize = 0x7FFFFFFF;
    Write("package_reader", "payload_beyond_file",
          PackageSeed("KYT1041.bin", PackageWriter().add(lying).build()));
    // 700 bytes is less than the image of 1000 alone, so the cut leaves no room for all of it.
    Write("package_reader", "truncated",
          PackageSeed("KYT1021.bin",
                      PackageWriter().add("KYT1021.bin", Image(1000, 6)).truncateTo(700).build()));
    // The claimed size is 512 short of 2^32, so adding 512 or more to it wraps around in 32-bit
    // arithmetic.
    Write("package_reader", "directory_claims_more",
          PackageSeed("KYT1021.bin", PackageWriter()
                                         .add("KYT1021.bin", Image(500, 7))
                                         .setHeaderDirectorySize(0xFFFFFE00)
                                         .build()));
}

// ---- HTTP answers ------------------------------------------------------------

// Two framings (presence, length, value each for Content-Length and
// Transfer-Encoding), status, errors, the two counts, the announced length.
Bytes HttpSeed(const std::string& imageLength, const std::string& imageCoding, int status,
               uint32_t size, uint32_t image) {
    Bytes b;
    // The target reads a framing for the image and one for the counted transfer. Both get the same
    // values here, although the parameters are named for the image.
    for (int framing = 0; framing < 2; ++framing) {
        // An empty value is written as an absent field: presence 0 and length 0. A field that is
        // present but empty cannot be made with this function.
        b.push_back(imageLength.empty() ? 0 : 1);
        b.push_back(static_cast<uint8_t>(imageLength.size()));
        AppendText(b, imageLength);
        b.push_back(imageCoding.empty() ? 0 : 1);
        b.push_back(static_cast<uint8_t>(imageCoding.size()));
        AppendText(b, imageCoding);
    }
    AppendWord(b, static_cast<uint16_t>(status));
    // The old client's error and the reply's error are both 0, so these seeds differ only in their
    // framing, status and counts.
    b.push_back(0);
    AppendWord(b, 0);
    // Three 64-bit counts follow, each with a zero high half: the download's size, the image's
    // bytes, and the length handed to HttpErrorOfReply, which repeats the size. The order must
    // stay that of the reads in http_answer.cpp.
    AppendDword(b, size);
    AppendDword(b, 0);
    AppendDword(b, image);
    AppendDword(b, 0);
    AppendDword(b, size);
    AppendDword(b, 0);
    return b;
}

// The two list values form a pair: one repeats the same length, the other names two that disagree,
// while the counts are 40000 in both.
void HttpSeeds() {
    Write("http_answer", "whole_image", HttpSeed("40000", "", 200, 40000, 40000));
    Write("http_answer", "chunked", HttpSeed("", "chunked", 200, 40000, 40000));
    Write("http_answer", "no_length", HttpSeed("", "", 200, 35000, 35000));
    Write("http_answer", "negative_length", HttpSeed("-5", "", 200, 35000, 35000));
    Write("http_answer", "two_lengths", HttpSeed("40000, 35000", "", 200, 40000, 40000));
    Write("http_answer", "repeated_length", HttpSeed("40000, 40000", "", 200, 40000, 40000));
    Write("http_answer", "not_found", HttpSeed("18", "", 404, 18, 18));
}

// ---- Sense data and kernel answers ----------------------------------------------

Bytes AtaReturnSense(uint8_t key, uint8_t error, uint8_t status) {
    // Descriptor format: 8 header bytes, then one ATA return descriptor of 14 bytes, which is the
    // additional length in byte 7. Error lands in byte 11, the count of 1 in byte 13, the device
    // in byte 20 and Status in byte 21, the last of the 22.
    return Bytes{0x72,  key, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0,
                 error, 0,   1,    0,    0, 0, 0, 0,  0,    0xA0, status};
}
// Fixed format of 18 bytes: 8, and the 10 announced in byte 7. Both layouts hold error, status,
// device and count in that order; they start at byte 8 in the old one and at byte 3 in the other.
Bytes FixedSense(uint8_t key, uint8_t error, uint8_t status, bool oldLayout) {
    Bytes s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    s[7] = 10;
    s[12] = 0x00;
    s[13] = 0x1D;
    if (oldLayout) {
        s[8] = error, s[9] = status, s[10] = 0xA0, s[11] = 1;
    } else {
        s[3] = error, s[4] = status, s[5] = 0xA0, s[6] = 1;
    }
    return s;
}

void SenseSeeds() {
    // Status 0x50 has ERR clear, while 0x51 below has it set and comes with error 0x04, the abort
    // bit. The sense key changes along with them, from 0x01 to 0x0B. The target takes its whole
    // input as sense data, so these seeds have no prefix.
    Write("sense_decoder", "descriptor_completed", AtaReturnSense(0x01, 0x00, 0x50));
    Write("sense_decoder", "descriptor_aborted", AtaReturnSense(0x0B, 0x04, 0x51));
    Write("sense_decoder", "fixed_sat_layout", FixedSense(0x01, 0x00, 0x50, false));
    Write("sense_decoder", "fixed_old_layout", FixedSense(0x0B, 0x04, 0x51, true));
    // VALID set, SAT's layout: an aborted command and a time-out's sense as
    // Debian 12's 6.12 writes them.
    Write("sense_decoder", "fixed_valid_sat_layout",
          Bytes{0xF0, 0x00, 0x0B, 0x04, 0x41, 0x40, 0x08, 0x0A, 0xA0, 0xB0, 0x44, 0xF2, 0, 0, 0, 0,
                0, 0});
    Write("sense_decoder", "fixed_no_registers",
          Bytes{0x70, 0x00, 0x0B, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The additional length is 0, so the sense ends with its header and there is no descriptor to
    // take registers from.
    Write("sense_decoder", "descriptor_no_descriptor", Bytes{0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0});
    Write("sense_decoder", "deferred", Bytes{0x73, 0x06, 0x29, 0x00, 0, 0, 0, 0});
}

// One kernel answer as linux_passthrough.cpp takes it.
Bytes KernelAnswer(uint8_t status, uint16_t driver, const Bytes& sense, const Bytes& data,
                   uint32_t durationMs = 0) {
    // The leading 0 lets the ioctl succeed, and the host word and the residual count are 0 too.
    // The fields follow TakeAnswer's reads one by one. The sense must stay below 256 bytes and the
    // data below 8192, because the reader takes the data length modulo 8192.
    Bytes a{0, status};
    AppendWord(a, 0);
    AppendWord(a, driver);
    a.push_back(static_cast<uint8_t>(sense.size()));
    Append(a, sense);
    AppendDword(a, 0);
    AppendDword(a, durationMs);
    AppendWord(a, static_cast<uint16_t>(data.size()));
    Append(a, data);
    return a;
}

void KernelSeeds() {
    const std::unique_ptr<simulated::SimulatedBackend> set = simulated::makeDemoSet();
    const simulated::Sector& id = set->drive(set->driveNumbers().front())->description().identify;
    const Bytes identify(id.begin(), id.end());
    constexpr uint16_t kDriverSense = 0x08;

    // The first byte is the number of kernel answers that follow. It must match the answers
    // appended: one too many and the reader would take the request behind them for an answer.
    Bytes ata{1};
    Append(ata, KernelAnswer(0x00, 0, {}, identify));
    Append(ata, Request(kSelectAta, true, AtaFrame(kIdentify, true, 512), 552));
    Write("linux_passthrough", "ata_identify_good", ata);

    Bytes aborted{1};
    Append(aborted, KernelAnswer(0x02, kDriverSense, AtaReturnSense(0x0B, 0x04, 0x51), {}));
    Append(aborted, Request(kSelectAta, true, AtaFrame(kSmartRead, true, 512), 552));
    Write("linux_passthrough", "ata_smart_aborted", aborted);

    // The same refusal as the seed before it, error 0x04 and status 0x51, but in fixed format with
    // the old layout.
    Bytes fixed{1};
    Append(fixed, KernelAnswer(0x02, kDriverSense, FixedSense(0x0B, 0x04, 0x51, true), {}));
    Append(fixed, Request(kSelectAta, true, AtaFrame(kSmartRead, true, 512), 552));
    Write("linux_passthrough", "ata_smart_fixed_sense", fixed);

    Bytes scsi{2};
    // Two answers for two requests: a sector with good status, then a CHECK CONDITION whose sense
    // carries a completed command's registers (status 0x50) and no data.
    Append(scsi, KernelAnswer(0x00, 0, {}, identify));
    Append(scsi, KernelAnswer(0x02, kDriverSense, AtaReturnSense(0x01, 0x00, 0x50), {}));
    Append(scsi,
           Request(kSelectScsi, true, ScsiFrame(SatCdb(kIdentify), SCSI_IOCTL_DATA_IN, 512), 588));
    Append(scsi,
           Request(kSelectScsi, true, ScsiFrame(SatCdb(kSmartRead), SCSI_IOCTL_DATA_IN, 512), 588));
    Write("linux_passthrough", "scsi_identify_then_sense", scsi);

    // 6.1's answer to a read it timed out: the registers never filled in,
    // after the whole time-out (10 s) and a link reset.
    Bytes timedOut{1};
    // The identify data comes along although the status reports a failure. The duration of 17100
    // ms is 7.1 s beyond the 10 s the frame asks for.
    Append(timedOut,
           KernelAnswer(0x02, kDriverSense,
                        Bytes{0x70, 0x00, 0x0B, 0, 0, 0, 0, 0x0A, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
                        identify, 17100));
    Append(timedOut, Request(kSelectAta, true, AtaFrame(kIdentify, true, 512), 552));
    Write("linux_passthrough", "ata_identify_timed_out", timedOut);

    // CHECK CONDITION with no sense bytes at all.
    Bytes bare{1};
    Append(bare, KernelAnswer(0x02, 0, {}, {}));
    Append(bare,
           Request(kSelectScsi, true, ScsiFrame(SatCdb(kIdentify), SCSI_IOCTL_DATA_IN, 512), 588));
    Write("linux_passthrough", "scsi_check_condition_without_sense", bare);

    // No answers are queued, so the scan's requests meet a fake kernel that was given nothing to
    // say.
    Bytes queries{0};
    Append(queries, ScanRequests());
    Write("linux_passthrough", "scan", queries);
}

// ---- The scan, recorded from the demo set -------------------------------------

// The demo drive `number` seen as the replay's drive, its answers recorded.
class RecordingBackend : public platform::DriveBackend {
public:
    // Holds the set by reference, so the set must outlive this object. The record is handed to
    // each drive opened, and ScanSeeds reads it after the scan.
    RecordingBackend(simulated::SimulatedBackend& set, int number) : set_(set), number_(number) {}
    Bytes record;

    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override {
        // The replay's path is the only one that opens. Whatever other paths a scan tries, it
        // finds a single drive, and the record holds that drive's answers alone.
        if (path != fuzzing::kReplayPath) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        std::shared_ptr<platform::Device> drive =
            set_.open("\\\\.\\PHYSICALDRIVE" + std::to_string(number_), access, error);
        return drive ? std::make_shared<fuzzing::RecordingDrive>(drive, record) : nullptr;
    }

private:
    simulated::SimulatedBackend& set_;
    int number_;
};

void NoStatus(void*, int, int) {}

void ScanSeeds() {
    fuzzing::GuiApplication();
    platform::VirtualClock clock;
    platform::installClock(&clock);
    // Sorvik-platform drives of both generations, an Hx-platform drive with
    // a BIOS, one without vendor actions, a foreign drive.
    for (int number : {1, 2, 3, 4, 0}) {
        // A new set for each drive, so that nothing one scan changes in the simulated drives shows
        // up in the next recording.
        const std::unique_ptr<simulated::SimulatedBackend> set = simulated::makeDemoSet();
        RecordingBackend recording(*set, number);
        platform::installBackend(&recording);
        {
            // The objects the observer uses are declared before the engine and so outlive it. The
            // inner block destroys the engine before the backend is taken away and the record is
            // written.
            std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
            QCDevice engine(nullptr, &NoStatus, nullptr);
            // Set before Start, so the end of the scan cannot pass unobserved. Other events are
            // ignored.
            engine.SetStepObserver([&](int event) {
                if (event != EventScan)
                    return;
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
                ended.notify_all();
            });
            engine.Start();
            engine.RequestRescan();
            // The flag covers a scan that ended before this wait began, as well as wake-ups
            // without cause. The lock is declared after the engine and so released before the
            // engine is destroyed, which lets an observer call still under way take the mutex and
            // finish.
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait(lock, [&] { return done; });
        }
        // The recording backend is a local of this loop, so it is uninstalled before it goes out
        // of scope. The clock is treated the same way after the loop.
        platform::installBackend(nullptr);
        Write("drive_scan", "demo_drive" + std::to_string(number), recording.record);
    }
    platform::installClock(nullptr);
}

} // namespace

// Returns 2 without writing anything unless exactly one argument is given. The generators do not
// build on each other's files. ScanSeeds is the one that installs a clock and a backend for the
// whole process, and it removes both before it returns.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    SimulatedSeeds();
    DriveConfSeeds();
    SectorSeeds();
    FlashSeeds();
    PackageSeeds();
    HttpSeeds();
    SenseSeeds();
    KernelSeeds();
    ScanSeeds();
    return 0;
}
