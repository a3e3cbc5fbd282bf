/*
 * Keeps faults armed under a mutex until a request matches one. The earliest added match wins, and
 * taking it uses up one counted hit. Two helpers garble or shorten data bytes.
 */
#include "platform/simulated/Faults.h"

#include <algorithm>
#include <cstddef>

namespace simulated {

// An ioctl of 0 or a negative command, feature or opcode accepts any value.
bool faultMatches(const FaultMatch& match, const RequestKey& key) {
    if (match.ioctl != 0 && match.ioctl != key.ioctl)
        return false;
    if (match.ataCommand >= 0 && match.ataCommand != key.ataCommand)
        return false;
    if (match.ataFeature >= 0 && match.ataFeature != key.ataFeature)
        return false;
    if (match.scsiOpcode >= 0 && match.scsiOpcode != key.scsiOpcode)
        return false;
    return true;
}

void FaultList::add(const FaultMatch& match, const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A stored count of 0 would never run out, since take() counts down only positive ones.
    if (fault.remaining != 0)
        armed_.push_back({match, fault});
}

void FaultList::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_.clear();
}

std::optional<Fault> FaultList::take(const RequestKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(armed_.begin(), armed_.end(),
                           [&](const Armed& a) { return faultMatches(a.match, key); });
    if (it == armed_.end())
        return std::nullopt;
    // Copied first, because the last counted hit erases the entry.
    Fault hit = it->fault;
    if (it->fault.remaining > 0 && --it->fault.remaining == 0)
        armed_.erase(it);
    return hit;
}

void fillGarbage(uint8_t* data, size_t size) {
    // Not zero, not a plausible answer, and different at every offset so a
    // test sees which bytes came through.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
}

void cutTransfer(std::vector<uint8_t>& data, size_t& transferred, size_t bytes) {
    // The vector keeps its size: 512 bytes cut to 100 end in 412 zeros.
    transferred = std::min(transferred, bytes);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(std::min(transferred, data.size())),
              data.end(), 0);
}

} // namespace simulated
