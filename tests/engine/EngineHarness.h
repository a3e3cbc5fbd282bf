// A QCDevice under test: records every status code (with its value and the
// thread that sent it) and every finished worker step, lets a test act on the
// worker at a given code, and waits on those records. Real time appears only
// as a generous failure guard of the waits, never as a timing.
#pragma once

#include "engine/QCDevice.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace enginetest {

constexpr auto kGuard = std::chrono::seconds(30);

struct StatusEntry {
    int code = 0;
    int value = 0;
    std::thread::id thread;
};

// A one-shot gate that a worker-side hook waits at until the test opens it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kGuard, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class Recorder {
public:
    // The StatusCallback; the owner is the recorder.
    static void OnStatus(void* owner, int code, int value) {
        static_cast<Recorder*>(owner)->Record(code, value);
    }

    // Runs on the sender's thread after the code is recorded.
    void SetHook(std::function<void(int code)> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

    QCDevice::StepObserver StepObserver() {
        return [this](int workerEvent) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                steps_.push_back(workerEvent);
            }
            changed_.notify_all();
        };
    }

    std::vector<StatusEntry> Statuses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses_;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const StatusEntry& entry : Statuses())
            codes.push_back(entry.code);
        return codes;
    }
    std::vector<int> Steps() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }
    int CountOf(int code) const {
        int n = 0;
        for (const StatusEntry& entry : Statuses())
            n += entry.code == code;
        return n;
    }
    int StepCount(int workerEvent) const {
        int n = 0;
        for (int step : Steps())
            n += step == workerEvent;
        return n;
    }

    // Waits until code has been sent `times` times in all.
    bool WaitForStatus(int code, int times = 1) {
        return WaitUntil([&] { return CountOfLocked(code) >= times; });
    }
    // Waits until the step of workerEvent has ended `times` times in all.
    bool WaitForStep(int workerEvent, int times = 1) {
        return WaitUntil([&] {
            int n = 0;
            for (int step : steps_)
                n += step == workerEvent;
            return n >= times;
        });
    }

private:
    void Record(int code, int value) {
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            statuses_.push_back({code, value, std::this_thread::get_id()});
            hook = hook_;
        }
        changed_.notify_all();
        if (hook)
            hook(code);
    }
    int CountOfLocked(int code) const {
        int n = 0;
        for (const StatusEntry& entry : statuses_)
            n += entry.code == code;
        return n;
    }
    template <class Pred> bool WaitUntil(Pred pred) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kGuard, pred);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<StatusEntry> statuses_;
    std::vector<int> steps_;
    std::function<void(int)> hook_;
};

// A listed drive as a scan would publish it.
inline DriveRecord MakeRecord(int driveNumber, const QString& serial, const QString& wwnText) {
    DriveRecord record;
    record.path = QString("\\\\.\\PHYSICALDRIVE%1").arg(driveNumber);
    record.displayName = QString("Drive%1").arg(driveNumber);
    record.driveNumber = driveNumber;
    record.serial = serial;
    record.wwnText = wwnText;
    record.controllerGeneration = 1;
    record.platformType = PlatformSorvik;
    return record;
}

// Virtual clock, one engine with a recorder as its owner.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { platform::installClock(&clock); }
    void TearDown() override {
        engine.reset();
        platform::installClock(nullptr);
    }
    void MakeEngine() {
        engine = std::make_unique<QCDevice>(&recorder, &Recorder::OnStatus, nullptr);
        engine->SetStepObserver(recorder.StepObserver());
    }
    void Publish(const std::vector<DriveRecord>& records) {
        engine->PublishDriveTable(records.data(), static_cast<int>(records.size()));
    }

    platform::VirtualClock clock;
    Recorder recorder; // outlives the engine, whose worker calls it
    std::unique_ptr<QCDevice> engine;
};

// An engine over drives of the test's, its device log on and written to
// KYTTechnology.log in a folder of the test's own; after the test the open
// drive is closed and the back end removed.
class LoggedEngineTest : public EngineTest {
protected:
    void StartEngineOn(platform::DriveBackend* drives) {
        ASSERT_TRUE(dir.isValid());
        platform::installBackend(drives);
        MakeEngine();
        engine->log.SetFileName(dir.filePath("KYTTechnology.log"));
        engine->log.enabled = 1;
        engine->commands.log = &engine->log;
    }
    void TearDown() override {
        if (engine)
            engine->CloseDrive();
        EngineTest::TearDown();
        platform::installBackend(nullptr);
    }

    QTemporaryDir dir;
};

} // namespace enginetest
