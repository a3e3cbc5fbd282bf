// The thread-safe record of the requests a device answered, kept only while
// recording is on: the demo and folder drives live as long as the program,
// and a scan sends hundreds of requests.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace simulated {

class RequestRecord {
public:
    // Off drops what was recorded.
    void setRecording(bool on);
    bool recording() const { return recording_.load(); }

    // Kept only while recording.
    void add(RecordedRequest request);
    // The requests recorded. Asking a record that is not kept stops the
    // process: an empty record would pass for "nothing was sent".
    std::vector<RecordedRequest> all() const;
    size_t count() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::atomic<bool> recording_{false};
    std::vector<RecordedRequest> requests_;
};

} // namespace simulated
