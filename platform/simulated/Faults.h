// Faults on demand: a test arms a fault for the requests it matches, and the
// drive applies the first armed one that matches each request.
#pragma once

#include "platform/simulated/SimulatedBackend.h"

#include <mutex>
#include <optional>
#include <vector>

namespace simulated {

// What one request is, for matching against FaultMatch.
struct RequestKey {
    DWORD ioctl = 0;
    int ataCommand = -1;
    int ataFeature = -1;
    int scsiOpcode = -1;
};

bool faultMatches(const FaultMatch& match, const RequestKey& key);

class FaultList {
public:
    void add(const FaultMatch& match, const Fault& fault);
    void clear();
    // The first armed fault that matches key, counted as one hit (its
    // remaining count goes down; at zero it is disarmed).
    std::optional<Fault> take(const RequestKey& key);

private:
    struct Armed {
        FaultMatch match;
        Fault fault;
    };
    std::mutex mutex_;
    std::vector<Armed> armed_;
};

// The fixed pattern a Garbage fault writes over data-in bytes.
void fillGarbage(uint8_t* data, size_t size);

// A ShortTransfer fault on a data-in command that has run: at most `bytes`
// of what the drive sent arrive; the rest of the buffer stays as it was
// before the command (zero), and transferred counts only what arrived.
void cutTransfer(std::vector<uint8_t>& data, size_t& transferred, size_t bytes);

} // namespace simulated
