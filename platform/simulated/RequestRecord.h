// The thread-safe record of every request a device answered.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <mutex>
#include <vector>

namespace simulated {

class RequestRecord {
public:
    void add(RecordedRequest request);
    std::vector<RecordedRequest> all() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

} // namespace simulated
