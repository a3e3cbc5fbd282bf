#include "engine/PackageReader.h"

#include "engine/Aes128.h"
#include "log/DeviceLog.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One byte per character; false when a character lies beyond Latin-1 (it has
// no 8-bit form, so it can name no file and match no entry).
bool toEightBit(const QString& text, QByteArray& bytes) {
    bytes.resize(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0xff)
            return false;
        bytes[i] = static_cast<char>(c);
    }
    return true;
}

uint32_t readLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The package file, closed on every path out.
class PackageFile {
public:
    explicit PackageFile(const char* path) : path_(path) {}
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile() { close(); }

    // A regular file, or a link to one, before it is opened: opening a
    // device node can have effects of its own (a watchdog starts, a tape
    // rewinds), and a FIFO would wait for a writer. The open does not block
    // and the opened file is checked again, in case the name was replaced
    // in between.
    bool open() {
        struct stat info;
        if (::stat(path_, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        const int fd = ::open(path_, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return false;
        }
        // A regular file reads the same either way; the flag goes for clarity.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return false;
        }
        file_ = fdopen(fd, "rb");
        if (file_ == nullptr) {
            ::close(fd);
            return false;
        }
        size_ = static_cast<uint64_t>(info.st_size);
        return true;
    }
    uint64_t size() const { return size_; }
    bool read(void* buffer, size_t length) {
        return std::fread(buffer, 1, length, file_) == length;
    }
    bool seek(uint64_t position) {
        return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
    }
    void close() {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
    }

private:
    const char* path_;
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

struct EntryFields {
    uint32_t offset;
    uint32_t storedSize;
    uint32_t payloadSize;
};

// Reads the directory's records one by one until one is named `name`.
bool findEntry(PackageFile& file, uint32_t recordCount, const QByteArray& name,
               EntryFields& fields) {
    uint8_t record[kPackageRecordSize];
    for (uint32_t i = 0; i < recordCount; ++i) {
        if (!file.read(record, sizeof record))
            return false;
        if (!AesCbcDecrypt256(record) || !AesCbcDecrypt256(record + kAesUnitSize))
            return false;
        // The stored name ends at its NUL; one without a NUL names nothing.
        const size_t length = strnlen(reinterpret_cast<const char*>(record), kPackageNameSize);
        if (length == kPackageNameSize || length != static_cast<size_t>(name.size()))
            continue;
        if (std::memcmp(record, name.constData(), length) != 0)
            continue;
        fields.offset = readLe32(record + kPackageOffsetField);
        fields.storedSize = readLe32(record + kPackageStoredSizeField);
        fields.payloadSize = readLe32(record + kPackagePayloadSizeField);
        return true;
    }
    return false;
}

// The entry's sizes are whole units, hold the payload and lie inside the file.
bool entryFits(const EntryFields& fields, uint64_t dataStart, uint64_t fileSize) {
    if (fields.storedSize % kAesUnitSize != 0)
        return false;
    if (fields.payloadSize > fields.storedSize)
        return false;
    const uint64_t start = dataStart + fields.offset;
    return start <= fileSize && fields.storedSize <= fileSize - start;
}

// Reads `size` bytes (whole units) into `block` and deciphers them, a slice
// at a time so that each slice is deciphered while it is still in the cache.
bool readAndDecipher(PackageFile& file, uint8_t* block, uint32_t size) {
    constexpr uint32_t kSlice = 64 * 1024;
    for (uint32_t at = 0; at < size;) {
        const uint32_t length = size - at < kSlice ? size - at : kSlice;
        if (!file.read(block + at, length))
            return false;
        if (!AesCbcDecryptUnits(block + at, length / kAesUnitSize))
            return false;
        at += length;
    }
    return true;
}

// The whole units that hold a payload of `payloadSize` bytes (no more than
// the entry stores, which entryFits made sure of).
uint32_t unitsBytesOf(uint32_t payloadSize) {
    return static_cast<uint32_t>((uint64_t{payloadSize} + kAesUnitSize - 1) / kAesUnitSize *
                                 kAesUnitSize);
}

} // namespace

PackageRead ReadPackageEntry(const QString& packagePath, PackageData& pair,
                             const QString& entryName, uint32_t maxImageBytes, DeviceLog& log,
                             const PackageStatusSender& sendStatus) {
    const auto fail = [&](const char* line) {
        log.Write(line);
        if (sendStatus)
            sendStatus(StatusMicrocodeReadError, 0);
        return PackageRead::Failed;
    };

    // The path goes to the file system whole or not at all: a longer one is
    // not cut to a name that may be another file.
    QByteArray path;
    if (!toEightBit(packagePath, path) || path.isEmpty() || path.size() > kPackagePathMax ||
        path.contains('\0'))
        return fail(kPackageOpenError);
    PackageFile file(path.constData());
    if (!file.open())
        return fail(kPackageOpenError);

    // The name compares as a C string: up to its first NUL.
    QByteArray name;
    const bool nameCanMatch = toEightBit(entryName, name);
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);

    uint8_t header[kPackageHeaderSize];
    if (!file.read(header, sizeof header))
        return fail(kPackageEntryError);
    const uint32_t directorySize = readLe32(header);
    const uint64_t dataStart = static_cast<uint64_t>(kPackageHeaderSize) + directorySize;
    EntryFields fields{};
    if (dataStart > file.size() || !nameCanMatch ||
        !findEntry(file, directorySize / kPackageRecordSize, name, fields) ||
        !entryFits(fields, dataStart, file.size()))
        return fail(kPackageEntryError);

    // Judged from the record, before anything is allocated: a record may
    // claim gigabytes.
    if (fields.payloadSize > maxImageBytes) {
        pair.size = fields.payloadSize;
        return PackageRead::TooLarge;
    }
    if (!file.seek(dataStart + fields.offset))
        return fail(kPackageEntryError);

    // Never a null block on success, even for an empty entry: callers test the
    // pointer.
    const uint32_t readBytes = unitsBytesOf(fields.payloadSize);
    auto* block = static_cast<uint8_t*>(std::malloc(readBytes > 0 ? readBytes : 1));
    if (block == nullptr || !readAndDecipher(file, block, readBytes)) {
        std::free(block);
        return fail(kPackageEntryError);
    }
    file.close();
    pair.data = block;
    pair.size = fields.payloadSize;
    return PackageRead::Read;
}
