// The guest half of the QEMU guest tests: inside the guest, the engine's own
// scan over the machine's drives, as the program runs it (the Linux back end,
// the device log on), then a SMART read of every listed drive. Writes into
// the folder it is given:
//   KYTTechnology.log  the device log
//   records.txt        one line per listed drive: number, model, serial,
//                      firmware, WWN text, capacity text, OUI, transport,
//                      platform, tab-separated
//   names.txt          the friendly name of each disk interface
//   smart-<n>.bin      the SMART data the engine read for drive n
//   identify-<n>.bin   drive n's IDENTIFY data, read through the ATA frame
//                      after the scan (a simulated drive of the same data
//                      must scan the same)
// Exits 0 when every step ran; the host half judges what they found.
#include "engine/QCDevice.h"
#include "engine/WorkerEvent.h"
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/win32.h"

#include <QApplication>
#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Generous: a TCG guest with three disks scans in a few seconds.
constexpr auto kStepGuard = std::chrono::seconds(120);

class StepCounter {
public:
    static void OnStatus(void*, int, int) {}

    QCDevice::StepObserver Observer() {
        return [this](int event) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++counts_[event];
            }
            changed_.notify_all();
        };
    }

    bool WaitFor(int event, int times) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kStepGuard, [&] { return counts_[event] >= times; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int counts_[kWorkerEventCount] = {};
};

std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

constexpr int kDriveNumbers = 15;
constexpr DWORD kSectorBytes = 512;
constexpr UCHAR kIdentifyDevice = 0xEC;

bool readIdentify(int n, std::vector<uint8_t>& data) {
    const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint8_t> frame(sizeof(ATA_PASS_THROUGH_EX) + kSectorBytes, 0);
    ATA_PASS_THROUGH_EX header{};
    header.Length = sizeof header;
    header.AtaFlags = ATA_FLAGS_DATA_IN;
    header.DataTransferLength = kSectorBytes;
    header.TimeOutValue = 10;
    header.DataBufferOffset = sizeof header;
    header.CurrentTaskFile[TaskCount] = 1;
    header.CurrentTaskFile[TaskCommand] = kIdentifyDevice;
    std::memcpy(frame.data(), &header, sizeof header);
    DWORD returned = 0;
    const BOOL ok =
        DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, frame.data(), sizeof header, frame.data(),
                        static_cast<DWORD>(frame.size()), &returned, nullptr);
    CloseHandle(h);
    if (!ok || returned != frame.size())
        return false;
    data.assign(frame.begin() + sizeof header, frame.end());
    return true;
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    linuxdrives::LinuxBackend machine;
    platform::installBackend(&machine);
    int result = 0;
    {
        StepCounter steps;
        QCDevice engine(&steps, &StepCounter::OnStatus, nullptr);
        engine.SetStepObserver(steps.Observer());
        engine.log.SetFileName(QString::fromStdString(out + "/KYTTechnology.log"));
        engine.log.enabled = 1;
        engine.Start();

        engine.RequestRescan();
        if (!steps.WaitFor(EventScan, 1)) {
            std::fprintf(stderr, "the scan did not end\n");
            return 1;
        }
        int count = 0;
        std::vector<DriveRecord> records;
        if (engine.GetDrives(nullptr, &count) >= 0) {
            records.resize(static_cast<size_t>(count));
            engine.GetDrives(records.data(), &count);
        }
        std::ofstream list(out + "/records.txt");
        for (const DriveRecord& r : records)
            list << r.driveNumber << '\t' << latin1(r.model) << '\t' << latin1(r.serial) << '\t'
                 << latin1(r.firmware) << '\t' << latin1(r.wwnText) << '\t'
                 << latin1(r.capacityText) << '\t' << latin1(r.oui) << '\t' << r.transport << '\t'
                 << r.platformType << '\n';
        list.close();

        std::ofstream names(out + "/names.txt");
        for (const platform::DiskInterface& i : machine.diskInterfaces())
            names << utf8(i.friendlyName) << '\n';
        names.close();

        for (size_t i = 0; i < records.size(); ++i) {
            if (engine.RequestReadSmart(static_cast<int>(i)) != 0 ||
                !steps.WaitFor(EventReadSmart, static_cast<int>(i) + 1)) {
                std::fprintf(stderr, "the SMART read of drive %d did not run\n",
                             records[i].driveNumber);
                result = 1;
                continue;
            }
            const uint8_t* smart = engine.GetSmartData(static_cast<int>(i));
            if (!smart)
                continue;
            std::ofstream file(out + "/smart-" + std::to_string(records[i].driveNumber) + ".bin",
                               std::ios::binary);
            file.write(reinterpret_cast<const char*>(smart), 512);
        }
        engine.log.Close();
    }
    for (int n = 0; n < kDriveNumbers; ++n) {
        std::vector<uint8_t> identify;
        if (!readIdentify(n, identify))
            continue;
        std::ofstream file(out + "/identify-" + std::to_string(n) + ".bin", std::ios::binary);
        file.write(reinterpret_cast<const char*>(identify.data()),
                   static_cast<std::streamsize>(identify.size()));
    }
    platform::installBackend(nullptr);
    return result;
}
