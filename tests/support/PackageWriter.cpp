/*
 * Gathers entries and overrides, which build() turns into the file's bytes: a 4-byte little-endian
 * directory size, the enciphered records, then the enciphered images in the order they were added.
 * The key and IV are used only when build() runs, so setKey() and setIv() also apply to entries
 * added before them. write() stores build()'s result and then grows the file if extendTo() was
 * called; build() itself does not show that growth.
 */
#include "tests/support/PackageWriter.h"

#include "settings/Settings.h"

#include <QFile>

#include <openssl/evp.h>

namespace testsupport {

namespace {

constexpr int kUnit = 256;
constexpr int kRecord = 512;
constexpr int kNameField = 256;
constexpr int kOffsetField = 256;
constexpr int kStoredSizeField = 260;
constexpr int kPayloadSizeField = 264;

void putLe32(QByteArray& bytes, int at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

QByteArray le32(uint32_t value) {
    QByteArray bytes(4, '\0');
    putLe32(bytes, 0, value);
    return bytes;
}

int roundUpToUnit(int size) {
    // Adding first makes the division round up: 1 gives 256, 256 stays 256, 257 gives 512, and 0
    // stays 0.
    return (size + kUnit - 1) / kUnit * kUnit;
}

} // namespace

PackageWriter::PackageWriter() : key_(packageKey()), iv_(packageIv()) {}

PackageWriter& PackageWriter::add(const QByteArray& name, const QByteArray& image) {
    PackageWriterEntry entry;
    entry.name = name;
    entry.image = image;
    return add(entry);
}

PackageWriter& PackageWriter::add(const PackageWriterEntry& entry) {
    entries_.push_back(entry);
    return *this;
}

PackageWriter& PackageWriter::setDirectorySize(uint32_t size) {
    directorySize_ = size;
    return *this;
}

PackageWriter& PackageWriter::setHeaderDirectorySize(uint32_t size) {
    headerDirectorySize_ = size;
    return *this;
}

PackageWriter& PackageWriter::setKey(const QByteArray& key) {
    key_ = key;
    return *this;
}

PackageWriter& PackageWriter::setIv(const QByteArray& iv) {
    iv_ = iv;
    return *this;
}

PackageWriter& PackageWriter::truncateTo(int size) {
    truncateTo_ = size;
    return *this;
}

PackageWriter& PackageWriter::extendTo(qint64 size) {
    extendTo_ = size;
    return *this;
}

uint32_t PackageWriter::dataAreaStart() const {
    // Two entries put the data area at 4 + 1024 = 1028. headerDirectorySize_ plays no part, as it
    // moves nothing.
    return 4 + directorySize_.value_or(static_cast<uint32_t>(entries_.size() * kRecord));
}

QByteArray PackageWriter::build() const {
    QByteArray directory;
    QByteArray dataArea;
    for (const PackageWriterEntry& entry : entries_) {
        QByteArray plain = entry.image;
        plain.append(QByteArray(roundUpToUnit(plain.size()) - plain.size(), '\0'));
        // Offsets count from the start of the data area: after a first image of 300 bytes, stored
        // as 512, the second entry gets 512.
        const auto offset = static_cast<uint32_t>(dataArea.size());
        dataArea.append(encipherUnits(plain, key_, iv_));

        QByteArray record(kRecord, '\0');
        record.replace(0, qMin<int>(entry.name.size(), kNameField), entry.name.left(kNameField));
        putLe32(record, kOffsetField, entry.offset.value_or(offset));
        putLe32(record, kStoredSizeField, entry.storedSize.value_or(plain.size()));
        putLe32(record, kPayloadSizeField,
                entry.payloadSize.value_or(static_cast<uint32_t>(entry.image.size())));
        directory.append(encipherUnits(record, key_, iv_));
    }
    const uint32_t directorySize = directorySize_.value_or(static_cast<uint32_t>(directory.size()));
    // Cut after enciphering: a size of 700 for two entries keeps the first record and 188 bytes of
    // the second. Filling added below is plain zeros, not enciphered.
    directory = directory.left(static_cast<int>(directorySize));
    directory.append(QByteArray(static_cast<int>(directorySize) - directory.size(), '\0'));

    QByteArray file = le32(headerDirectorySize_.value_or(directorySize)) + directory + dataArea;
    if (truncateTo_)
        file.truncate(*truncateTo_);
    return file;
}

bool PackageWriter::write(const QString& path) const {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = build();
    if (out.write(bytes) != bytes.size())
        return false;
    return !extendTo_ || (out.flush() && out.resize(*extendTo_));
}

QByteArray PackageWriter::encipherUnits(const QByteArray& plain, const QByteArray& key,
                                        const QByteArray& iv) {
    QByteArray out(plain.size(), '\0');
    // OpenSSL reads 16 bytes from each pointer without knowing the array's length, so another size
    // gives an empty result instead.
    if (key.size() != 16 || iv.size() != 16)
        return QByteArray();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Starting each unit anew from the IV lets it be deciphered without the units before it.
    for (int at = 0; ctx != nullptr && at + kUnit <= plain.size(); at += kUnit) {
        int produced = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData()));
        // A unit is a whole number of 16-byte blocks, so without padding EVP_EncryptUpdate puts
        // out all 256 bytes and no final call is needed.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()) + at, &produced,
                          reinterpret_cast<const unsigned char*>(plain.constData()) + at, kUnit);
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

QByteArray PackageWriter::packageKey() {
    return QByteArray(reinterpret_cast<const char*>(settings::kKeyTable[1]), 16);
}

QByteArray PackageWriter::packageIv() {
    return QByteArray(reinterpret_cast<const char*>(settings::kPackageIv), 16);
}

PackageWriter claimingPackage(const QByteArray& name, const QByteArray& image, uint32_t payload,
                              uint32_t stored, bool holdsAll) {
    PackageWriter writer;
    writer.add(PackageWriterEntry{name, image, std::nullopt, stored, payload});
    // The sum is made in 64 bits, since a stored size near 4 GiB plus the data area's start would
    // not fit in 32.
    if (holdsAll)
        writer.extendTo(qint64{writer.dataAreaStart()} + stored);
    return writer;
}

QByteArray makeTestImage(int size, uint8_t seed) {
    QByteArray image(size, '\0');
    // The shifted term sets each run of 256 bytes apart: with seed 0, byte 0 is 0 and byte 256 is
    // 7.
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((uint32_t(i) * 131u + (uint32_t(i) >> 8) * 7u + seed) & 0xffu);
    return image;
}

} // namespace testsupport
