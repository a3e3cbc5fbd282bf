// Helpers of the SMART read, format and vendor-details tests: the key sectors
// a drive received, a format-data sector to describe a drive with, a worker
// step run through its request against one listed simulated drive, and a way
// to change the drive in the middle of an exchange (at the pause after a
// given key sector) without any real timing.
#pragma once

#include "SctHarness.h"
#include "tests/support/SctActionCodes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vendortest {

using namespace scttest;

using sctcodes::kDiagInfo;
using sctcodes::kFlashId;
using sctcodes::kFormat;
using sctcodes::kUnlock;

using testbytes::le16;
using testbytes::putLe16;

// Whether a wire entry is the key sector of (action, function).
inline bool isKey(const Wire& w, uint16_t action, uint16_t function) {
    return isKeyWrite(w) && w.data.size() == 512 && le16(w.data, 0) == action &&
           le16(w.data, 2) == function;
}

// The index of the first key sector of (action, function), or -1.
inline int findKey(const std::vector<Wire>& wires, uint16_t action, uint16_t function) {
    for (size_t i = 0; i < wires.size(); ++i)
        if (isKey(wires[i], action, function))
            return static_cast<int>(i);
    return -1;
}

// A format-data sector whose every byte is distinct from its neighbours, so
// a test sees each word that comes back; words 0-1 name the read, words 6-11
// are set by the caller.
inline Bytes patternedFormat() {
    Bytes s(512);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(i * 13 + 7);
    putLe16(s, 0, kFormat);
    putLe16(s, 2, 0);
    return s;
}

inline void describeFormat(simulated::DriveDescription& d, const Bytes& format) {
    d.extra["format.bin"] = std::string(format.begin(), format.end());
}

class VendorStepTest : public SctEngineTest {
protected:
    void TearDown() override {
        clock.setOnSleep(nullptr);
        SctEngineTest::TearDown();
    }

    // Adds the drive, lists it as the only record and starts the engine (the
    // test thread keeps no drive open: the steps open their own).
    void listDrive(const simulated::DriveDescription& d) {
        drive = &backend.addDrive(d);
        Publish({enginetest::MakeRecord(d.driveNumber, "SER" + QString::number(d.driveNumber),
                                        "5-a1-b2-c3 000000001")});
        ASSERT_EQ(engine->Start(), 0);
    }

    // Runs the step of workerEvent through `request` and waits for its end.
    void runStep(int workerEvent, const std::function<int()>& request) {
        const int before = recorder.StepCount(workerEvent);
        ASSERT_EQ(request(), 0);
        ASSERT_TRUE(recorder.WaitForStep(workerEvent, before + 1));
    }

    // Calls act once, at the first pause the engine makes after the drive
    // received the key sector of (action, function). The drive must report
    // busy for at least one poll after each action (setSctBusyPolls(1)).
    void atPauseAfterKey(uint16_t action, uint16_t function, std::function<void()> act) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        clock.setOnSleep([this, action, function, act, done](uint32_t) {
            if (*done)
                return;
            const std::vector<Wire> w = wire();
            for (auto it = w.rbegin(); it != w.rend(); ++it) {
                if (!isKeyWrite(*it))
                    continue;
                if (isKey(*it, action, function)) {
                    *done = true;
                    act();
                }
                return;
            }
        });
    }

    // The status reads that followed the wire entry at index `from`.
    static int statusReadsAfter(const std::vector<Wire>& w, int from) {
        int n = 0;
        for (size_t i = static_cast<size_t>(from) + 1; i < w.size() && isStatusRead(w[i]); ++i)
            ++n;
        return n;
    }
};

} // namespace vendortest
