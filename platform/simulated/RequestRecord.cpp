/*
 * Keeps the recorded requests in a vector behind one mutex and hands them out as a copy.
 */
#include "platform/simulated/RequestRecord.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace simulated {

void RequestRecord::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = on;
    if (!on)
        requests_.clear();
}

void RequestRecord::add(RecordedRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the lock, so a request racing with setRecording(false) cannot land after the
    // list was cleared.
    if (recording_)
        requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestRecord::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recording_) {
        std::fputs("simulated drives: requests read from a record that is not kept "
                   "(turn recording on first)\n",
                   stderr);
        std::abort();
    }
    return requests_;
}

size_t RequestRecord::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike all(), this does not stop the process when recording is off; it answers 0.
    return requests_.size();
}

void RequestRecord::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

} // namespace simulated
