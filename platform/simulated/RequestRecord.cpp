#include "platform/simulated/RequestRecord.h"

#include <utility>

namespace simulated {

void RequestRecord::add(RecordedRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestRecord::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void RequestRecord::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

} // namespace simulated
