// The scan reading what a drive answers, through the command layer: the
// IDENTIFY sector into the record, the vendor-data probe (the diagnostic
// sector with its signature, config ID and vendor words, the unlock
// exchange, the format data behind the warranty lines, the flash
// identification behind the die-size text), the Zentria revision, the BIOS
// reads, the transport and the capacity. The drive replays the input
// (ReplayDrive.h); the scan runs on the engine's worker as it always does.
#include "FuzzInput.h"
#include "GuiApplication.h"
#include "ReplayDrive.h"

#include "engine/QCDevice.h"
#include "engine/WorkerEvent.h"
#include "platform/Clock.h"

#include <condition_variable>
#include <mutex>

namespace {

class ReplayBackend : public platform::DriveBackend {
public:
    fuzzing::FuzzInput* input = nullptr;

    std::shared_ptr<platform::Device> open(const std::string& path, DWORD, DWORD& error) override {
        if (path != fuzzing::kReplayPath || !input) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return std::make_shared<fuzzing::ReplayDrive>(*input);
    }
};

platform::VirtualClock virtualClock;
ReplayBackend replay;

std::mutex scanMutex;
std::condition_variable scanEnded;
int scans = 0;

void NoStatus(void*, int, int) {}

QCDevice& Engine() {
    static QCDevice* engine = [] {
        auto* e = new QCDevice(nullptr, &NoStatus, nullptr);
        e->SetStepObserver([](int event) {
            if (event != EventScan)
                return;
            std::lock_guard<std::mutex> lock(scanMutex);
            ++scans;
            scanEnded.notify_all();
        });
        return e;
    }();
    return *engine;
}

// Runs one scan on the worker and waits for its end.
void Scan(QCDevice& engine) {
    std::unique_lock<std::mutex> lock(scanMutex);
    const int before = scans;
    lock.unlock();
    engine.RequestRescan();
    lock.lock();
    scanEnded.wait(lock, [before] { return scans > before; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::GuiApplication();
    platform::installClock(&virtualClock);
    platform::installBackend(&replay);
    QCDevice& engine = Engine();
    engine.Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QCDevice& engine = Engine();
    fuzzing::FuzzInput input(data, size);
    replay.input = &input;
    Scan(engine);
    replay.input = nullptr;
    DriveRecord record;
    if (engine.CopyRecord(0, &record) &&
        (record.model.size() > 20 || record.serial.size() > 20 || record.firmware.size() > 8))
        __builtin_trap(); // the record's texts keep their fields' lengths
    virtualClock.clearSleeps();
    return 0;
}
