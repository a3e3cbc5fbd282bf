/*
 * Packs ATA commands into SCSI command blocks, sends them to a disk node through SG_IO and appends
 * the raw outcome to a text table. Each measurement opens its own Node and describes its commands
 * as AtaCommand values; send() turns one into an Answer, and appendLine() turns that into a row.
 * IDENTIFY goes through the same send(), to find a disk by its serial and to learn the first
 * sector past its end. No state is kept between calls.
 */
#include "RawSense.h"

#include "tests/support/TestBytes.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace rawsense {

namespace {

// ATA PASS-THROUGH(16): the protocols used and the flags of byte 2.
constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kProtocolNonData = 3;
constexpr uint8_t kProtocolPioIn = 4;
constexpr uint8_t kExtend = 0x01;
constexpr uint8_t kCheckCondition = 0x20;     // CK_COND
constexpr uint8_t kFromDeviceInBlocks = 0x0E; // T_DIR in, BYTE_BLOCK, length in the count

constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr uint8_t kCheckPowerMode = 0xE5;
constexpr uint8_t kSmart = 0xB0;
constexpr uint16_t kUnknownSmartFeature = 0xEE;
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;
constexpr uint8_t kReadSectors = 0x20;
constexpr uint8_t kReadSectorsExt = 0x24;
constexpr uint8_t kDeviceLba = 0x40;

constexpr uint32_t kSectorBytes = 512;
constexpr uint16_t kSectors = 8; // of each read
constexpr unsigned kAnswerTimeoutMs = 10000;
constexpr unsigned kShortTimeoutMs = 1000;
// A byte the device returns as A5h cannot be told from an untouched one, so the count of changed
// bytes is a lower bound.
constexpr uint8_t kFill = 0xA5; // what the data buffer holds before the command

// IDENTIFY words: the serial (10-19) and the 48-bit sector count (100-103).
constexpr size_t kSerialWord = 10;
constexpr size_t kSerialWords = 10;
constexpr size_t kSectorsWord = 100;

// With kFromDeviceInBlocks the transfer length is taken from `count` in 512-byte blocks, so
// `dataBytes` must be `count` times 512: 8 gives 4096. A command without data has 0 there.
struct AtaCommand {
    const char* name;
    uint8_t protocol;
    bool extend;
    uint8_t flags;
    uint16_t features;
    uint16_t count;
    uint64_t lba;
    uint8_t device;
    uint8_t command;
    uint32_t dataBytes;
    unsigned timeoutMs;
};

// The protocol sits above the extend bit in byte 1: PIO in (4) with extend gives 09h, non-data (3)
// without it gives 06h. The high bytes of features, count and LBA come before their low bytes, so
// the LBA is interleaved: C24F00h puts 00h in byte 8, 4Fh in byte 10 and C2h in byte 12. Byte 15,
// the control byte, stays zero.
std::array<uint8_t, 16> cdbOf(const AtaCommand& c) {
    std::array<uint8_t, 16> cdb{};
    cdb[0] = kAtaPassThrough16;
    cdb[1] = uint8_t(c.protocol << 1 | (c.extend ? kExtend : 0));
    cdb[2] = c.flags;
    cdb[3] = uint8_t(c.features >> 8);
    cdb[4] = uint8_t(c.features);
    cdb[5] = uint8_t(c.count >> 8);
    cdb[6] = uint8_t(c.count);
    cdb[7] = uint8_t(c.lba >> 24);
    cdb[8] = uint8_t(c.lba);
    cdb[9] = uint8_t(c.lba >> 32);
    cdb[10] = uint8_t(c.lba >> 8);
    cdb[11] = uint8_t(c.lba >> 40);
    cdb[12] = uint8_t(c.lba >> 16);
    cdb[13] = c.device;
    cdb[14] = c.command;
    return cdb;
}

struct Answer {
    // Zero means only that the ioctl went through; whether the command itself succeeded is in the
    // status fields of `header`.
    int ioctlErrno = 0;
    sg_io_hdr_t header{};
    std::array<uint8_t, 64> sense{};
    std::vector<uint8_t> data;
};

Answer send(int fd, const AtaCommand& c) {
    Answer a;
    std::array<uint8_t, 16> cdb = cdbOf(c);
    a.data.assign(c.dataBytes, kFill);
    sg_io_hdr_t& h = a.header;
    h.interface_id = 'S';
    h.dxfer_direction = c.dataBytes ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    h.cmd_len = static_cast<unsigned char>(cdb.size());
    h.cmdp = cdb.data();
    h.mx_sb_len = static_cast<unsigned char>(a.sense.size());
    h.sbp = a.sense.data();
    h.dxfer_len = c.dataBytes;
    h.dxferp = c.dataBytes ? a.data.data() : nullptr;
    h.timeout = c.timeoutMs;
    if (ioctl(fd, SG_IO, &h) != 0)
        a.ioctlErrno = errno;
    // `cdb` dies with this function and the other two point into `a`, which may be moved on
    // return, so the pointers are cleared rather than left dangling. Readers use `sense` and
    // `data` instead.
    h.cmdp = nullptr;
    h.sbp = nullptr;
    h.dxferp = nullptr;
    return a;
}

size_t bytesChanged(const std::vector<uint8_t>& data) {
    size_t n = 0;
    for (uint8_t b : data)
        n += b != kFill;
    return n;
}

// A refused ioctl is a result too: it gets a row with its error text and still counts as success.
// False means that the table could not be opened, or that closing it, which flushes the row,
// failed.
bool appendLine(const std::string& table, const AtaCommand& c, const Answer& a) {
    FILE* out = std::fopen(table.c_str(), "a");
    if (!out)
        return false;
    const sg_io_hdr_t& h = a.header;
    if (a.ioctlErrno != 0) {
        std::fprintf(out, "%s: SG_IO failed: %s\n", c.name, std::strerror(a.ioctlErrno));
    } else {
        std::fprintf(out,
                     "%s: status %02Xh, host %02Xh, driver %02Xh, resid %d, duration %u ms, "
                     "sb_len_wr %u, data bytes changed %zu; sense",
                     c.name, h.status, h.host_status, h.driver_status, h.resid, h.duration,
                     h.sb_len_wr, bytesChanged(a.data));
        // Bounded by the bytes the kernel says it wrote and also by the buffer, so a larger count
        // cannot read past it.
        for (size_t i = 0; i < h.sb_len_wr && i < a.sense.size(); ++i)
            std::fprintf(out, " %02x", a.sense[i]);
        std::fputc('\n', out);
    }
    return std::fclose(out) == 0;
}

// IDENTIFY words are stored low byte first, so word 10 is byte 20 plus byte 21 shifted up by 8.
// The caller must pass data that reaches the word; nothing is checked here.
uint16_t wordOf(const std::vector<uint8_t>& identify, size_t word) {
    return uint16_t(identify[word * 2] | identify[word * 2 + 1] << 8);
}

// IDENTIFY data of the node, empty when it gives none.
std::vector<uint8_t> identifyOf(int fd) {
    const AtaCommand identify{
        "IDENTIFY DEVICE", kProtocolPioIn, false,           kFromDeviceInBlocks, 0, 1, 0, 0,
        kIdentifyDevice,   kSectorBytes,   kAnswerTimeoutMs};
    Answer a = send(fd, identify);
    if (a.ioctlErrno != 0 || a.header.status != 0 || a.header.host_status != 0)
        return {};
    return a.data;
}

// Goes from word 103 down to 100, because the lowest word comes first. Words C2B0h, 0EE7h, 0, 0
// give 0EE7C2B0h, which is 250069680.
uint64_t sectorsOf(const std::vector<uint8_t>& identify) {
    uint64_t sectors = 0;
    for (size_t w = 4; w-- > 0;)
        sectors = sectors << 16 | wordOf(identify, kSectorsWord + w);
    return sectors;
}

class Node {
public:
    explicit Node(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK)) {}
    ~Node() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Data shorter than 40 bytes, the end of word 19, gives an empty string, as does a serial of
// spaces alone. Spaces inside the serial are kept.
std::string serialOf(const std::vector<uint8_t>& identify) {
    if (identify.size() < (kSerialWord + kSerialWords) * 2)
        return "";
    const std::string s = testbytes::ataString(identify.data(), kSerialWord * 2, kSerialWords * 2);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string nodeOfSerial(const std::string& serial) {
    DIR* block = ::opendir("/sys/block");
    if (!block)
        return "";
    std::string found;
    while (dirent* entry = ::readdir(block)) {
        const std::string name = entry->d_name;
        // Matches only at position 0, so other block devices, such as loop or nvme ones, are never
        // opened.
        if (name.rfind("sd", 0) != 0)
            continue;
        const std::string path = "/dev/" + name;
        Node node(path);
        if (node.fd() < 0)
            continue;
        const std::vector<uint8_t> identify = identifyOf(node.fd());
        // The first match ends the search. The node is closed on leaving each round, so the caller
        // gets a path and no open descriptor.
        if (!identify.empty() && serialOf(identify) == serial) {
            found = path;
            break;
        }
    }
    ::closedir(block);
    return found;
}

bool measureAnswers(const std::string& path, const std::string& table) {
    Node node(path);
    if (node.fd() < 0)
        return false;
    const std::vector<uint8_t> identify = identifyOf(node.fd());
    if (identify.empty())
        return false;
    // Sectors are numbered from 0, so the sector count itself is the first address past the end: a
    // disk of 250069680 sectors ends at 250069679.
    const AtaCommand commands[] = {
        {"CHECK POWER MODE, CK_COND", kProtocolNonData, false, kCheckCondition, 0, 0, 0, 0,
         kCheckPowerMode, 0, kAnswerTimeoutMs},
        {"SMART feature EEh (unknown), CK_COND", kProtocolNonData, false, kCheckCondition,
         kUnknownSmartFeature, 0, uint64_t(kSmartLbaHigh) << 16 | uint64_t(kSmartLbaMid) << 8, 0,
         kSmart, 0, kAnswerTimeoutMs},
        {"READ SECTORS EXT of 8 sectors past the last", kProtocolPioIn, true, kFromDeviceInBlocks,
         0, kSectors, sectorsOf(identify), kDeviceLba, kReadSectorsExt, kSectors * kSectorBytes,
         kAnswerTimeoutMs},
    };
    bool ok = true;
    // The call stands before `&& ok` so that a failed row does not stop the remaining commands
    // from being sent and recorded.
    for (const AtaCommand& c : commands)
        ok = appendLine(table, c, send(node.fd(), c)) && ok;
    return ok;
}

bool measureTimeOut(const std::string& path, const std::string& table) {
    Node node(path);
    if (node.fd() < 0)
        return false;
    const AtaCommand read{"READ SECTORS of 8 sectors, time-out 1 s, a disk slower than that",
                          kProtocolPioIn,
                          false,
                          kFromDeviceInBlocks,
                          0,
                          kSectors,
                          0,
                          kDeviceLba,
                          kReadSectors,
                          kSectors * kSectorBytes,
                          kShortTimeoutMs};
    // True says that the row was written, not that the command timed out; that has to be read from
    // the row.
    return appendLine(table, read, send(node.fd(), read));
}

} // namespace rawsense
