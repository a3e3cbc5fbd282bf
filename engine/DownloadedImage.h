// The hand-over buffer of the latest download: the image bytes as far as they
// have arrived. The GUI thread empties it when a download starts and appends
// what the reply delivers; the worker's update steps read the count and copy
// ranges that the count already covers. Bytes below the count never change
// until the next download empties the buffer. One mutex guards array and
// count; each operation holds it for its own duration only.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <mutex>

class DownloadedImage {
public:
    // Far above the largest image an update step takes (the Zentria working
    // copy holds 262,144 bytes, a BIOS image 94,208), and small enough that a
    // runaway answer cannot take the machine's memory.
    static constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

    void Clear();
    // Appends bytes; false, with nothing appended, when the count would pass
    // kMaxBytes.
    bool Append(const QByteArray& bytes);
    int64_t Count() const;
    // Copies bytes [offset, offset + length) into out; false, with nothing
    // copied, unless the count covers the whole range.
    bool Copy(int64_t offset, int64_t length, void* out) const;

private:
    mutable std::mutex mutex_;
    QByteArray bytes_;
};
