// Builds package files for tests from named images: a directory of 512-byte
// entry records and the entries' data, each enciphered in independent 256-byte
// AES-128-CBC units under the build's package key and IV. It enciphers with
// libcrypto directly, not with the engine's routines, so a fault in those
// cannot hide itself. On request it writes malformed variants.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

struct PackageWriterEntry {
    // The name's bytes, written NUL-terminated; 256 bytes leave no NUL.
    QByteArray name;
    // The image; its data are stored padded with zero bytes to whole units.
    QByteArray image;
    // Values written into the record instead of the true ones.
    std::optional<uint32_t> offset;
    std::optional<uint32_t> storedSize;
    std::optional<uint32_t> payloadSize;
};

class PackageWriter {
public:
    PackageWriter();

    PackageWriter& add(const QByteArray& name, const QByteArray& image);
    PackageWriter& add(const PackageWriterEntry& entry);

    // The directory size D written in the header. The directory then takes
    // exactly D bytes: records that do not fit whole are cut, and zero bytes
    // fill the rest. Unset: 512 bytes per entry.
    PackageWriter& setDirectorySize(uint32_t size);

    // A value for the header's D that the layout does not follow: the
    // directory stays as it is, the header claims `size`.
    PackageWriter& setHeaderDirectorySize(uint32_t size);

    // Another key or IV (16 bytes each), for packages the build cannot read.
    PackageWriter& setKey(const QByteArray& key);
    PackageWriter& setIv(const QByteArray& iv);

    // Cuts the finished file to `size` bytes.
    PackageWriter& truncateTo(int size);

    // Extends the written file to `size` bytes with a hole (zero bytes that
    // take neither disk nor memory), so that an entry can claim gigabytes
    // the file really holds.
    PackageWriter& extendTo(qint64 size);

    QByteArray build() const;
    bool write(const QString& path) const;

    // Where the data area begins in the built file (4 + D).
    uint32_t dataAreaStart() const;

    // AES-128-CBC encryption of whole 256-byte units, each from `iv`.
    static QByteArray encipherUnits(const QByteArray& plain, const QByteArray& key,
                                    const QByteArray& iv);

    // The build's package key and IV.
    static QByteArray packageKey();
    static QByteArray packageIv();

private:
    std::vector<PackageWriterEntry> entries_;
    std::optional<uint32_t> directorySize_;
    std::optional<uint32_t> headerDirectorySize_;
    std::optional<int> truncateTo_;
    std::optional<qint64> extendTo_;
    QByteArray key_;
    QByteArray iv_;
};

// A package whose one entry `name` holds `image` at the start of `stored`
// stored bytes and claims `payload` image bytes. With holdsAll the file is
// extended with a hole to hold every stored byte, so that a large claim is
// only large, not malformed; without it the file ends behind the image.
PackageWriter claimingPackage(const QByteArray& name, const QByteArray& image, uint32_t payload,
                              uint32_t stored, bool holdsAll = true);

// Makes the package a test hands to a package step, for the entry name the
// step has worked out.
using PackageMaker = std::function<PackageWriter(const QByteArray& entryName)>;

// A recognisable test image of `size` bytes (a counter pattern mixed with `seed`).
QByteArray makeTestImage(int size, uint8_t seed);

} // namespace testsupport
