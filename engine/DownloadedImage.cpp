// The hand-over buffer between the GUI thread's reply and the worker's steps.
#include "engine/DownloadedImage.h"

#include <cstring>

void DownloadedImage::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
}

bool DownloadedImage::Append(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The incoming size is widened to 64 bits before the sum. A total of exactly kMaxBytes still
    // fits.
    if (bytes_.size() + static_cast<int64_t>(bytes.size()) > kMaxBytes)
        return false;
    bytes_.append(bytes);
    return true;
}

int64_t DownloadedImage::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
}

bool DownloadedImage::Copy(int64_t offset, int64_t length, void* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Testing offset first keeps the subtraction from going negative, and no offset + length sum
    // can overflow. With 100 bytes held, offset 100 with length 0 succeeds, while offset 90 with
    // length 11 fails.
    if (offset < 0 || length < 0 || offset > bytes_.size() || length > bytes_.size() - offset)
        return false;
    if (length > 0)
        std::memcpy(out, bytes_.constData() + offset, static_cast<size_t>(length));
    return true;
}
