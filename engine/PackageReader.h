// Reading one named image out of a package file: a directory of enciphered
// 512-byte entry records followed by the entries' enciphered data.
#pragma once

#include "engine/EngineStatus.h"

#include <QString>

#include <cstdint>
#include <functional>

class DeviceLog;

// Package layout (integers little-endian).
constexpr uint32_t kPackageHeaderSize = 4;         // uint32 directory size D
constexpr uint32_t kPackageRecordSize = 512;       // one PackageEntry
constexpr uint32_t kPackageNameSize = 256;         // PackageEntry.name, NUL-terminated
constexpr uint32_t kPackageOffsetField = 256;      // PackageEntry.offset
constexpr uint32_t kPackageStoredSizeField = 260;  // PackageEntry.storedSize
constexpr uint32_t kPackagePayloadSizeField = 264; // PackageEntry.payloadSize

// The longest package path handed to the file system, in 8-bit text.
constexpr int kPackagePathMax = 255;

// The device-log texts of a failed read (no line end).
constexpr char kPackageOpenError[] = "Error in opening package file";
constexpr char kPackageEntryError[] = "Error Firmware/BIOS data file not available in package";

// The output pair: the entry's deciphered bytes (from malloc, owned by the
// caller, who frees them with free) and the image size.
struct PackageData {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Sends one status code and its value, as the engine's status callback does.
using PackageStatusSender = std::function<void(int code, int value)>;

// How a read ended.
enum class PackageRead {
    Read,     // pair holds the image
    Failed,   // the reason is in the log, StatusMicrocodeReadError was sent, pair is as it was
    TooLarge, // the image is larger than the caller can take: see ReadPackageEntry
};

// Finds `entryName` (exact, case-sensitive) in the package at `packagePath`
// and sets `pair` to its deciphered image. On failure `pair` is left as it
// was, the reason is written to `log` and StatusMicrocodeReadError (value 0) is
// sent. Path and name are taken one byte per character (Latin-1); a path that
// is longer than kPackagePathMax bytes, holds a character beyond Latin-1 or
// names anything but a regular file (or a link to one) cannot be opened, and
// such a name matches no entry. Malformed packages are refused as entries not
// available, reading nothing outside the file.
//
// An image larger than `maxImageBytes` (the most the calling step can send)
// is read no further than its record: nothing is allocated, logged or sent,
// pair.size is set to the image's size and pair.data left as it was, so
// that the caller refuses it as it refuses any image of that size. Only the
// units that hold the image are read and deciphered: stored units past it
// cost nothing.
//
// The engine's member ReadPackageEntry(path, pair, name, maxImageBytes)
// calls this with its own DeviceLog and status callback.
PackageRead ReadPackageEntry(const QString& packagePath, PackageData& pair,
                             const QString& entryName, uint32_t maxImageBytes, DeviceLog& log,
                             const PackageStatusSender& sendStatus);
