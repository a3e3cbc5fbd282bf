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
// Then, for each serial given after the folder (disks slower than a second),
// last because the kernel resets the link after a time-out:
//   timeout-<serial>.txt  READ SECTORS of 8 sectors with a time-out of one
//                      second through the back end: whether DeviceIoControl
//                      succeeded, GetLastError, the bytes returned and how
//                      many data bytes changed
//   raw-sense.txt      what the kernel answers, past the back end, to that
//                      read and to commands that come back at once
// Exits 0 when every step ran; the host half judges what they found.
#include "RawSense.h"
#include "engine/QCDevice.h"
#include "engine/WorkerEvent.h"
#include "platform/DriveBackend.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/win32.h"

#include <QApplication>
#include <QByteArray>

#include <algorithm>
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
constexpr UCHAR kReadSectors = 0x20;
constexpr UCHAR kDeviceLba = 0x40;
constexpr ULONG kIdentifyTimeout = 10;
constexpr UCHAR kTimedOutSectors = 8;
constexpr ULONG kShortTimeout = 1; // seconds, less than a slow disk takes
constexpr uint8_t kFill = 0xA5;    // the data area before the request

struct FrameAnswer {
    bool opened = false;
    BOOL ok = FALSE;
    DWORD error = ERROR_SUCCESS;
    DWORD returned = 0;
    std::vector<uint8_t> frame; // header and data area as the call left them
};

// A data-in ATA frame through DeviceIoControl on physical drive n, the data
// area filled with kFill before the call.
FrameAnswer sendDataIn(int n, UCHAR command, UCHAR sectors, UCHAR device, ULONG timeout) {
    FrameAnswer a;
    const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return a;
    a.opened = true;
    a.frame.assign(sizeof(ATA_PASS_THROUGH_EX) + sectors * kSectorBytes, kFill);
    ATA_PASS_THROUGH_EX header{};
    header.Length = sizeof header;
    header.AtaFlags = ATA_FLAGS_DATA_IN;
    header.DataTransferLength = sectors * kSectorBytes;
    header.TimeOutValue = timeout;
    header.DataBufferOffset = sizeof header;
    header.CurrentTaskFile[TaskCount] = sectors;
    header.CurrentTaskFile[TaskDevice] = device;
    header.CurrentTaskFile[TaskCommand] = command;
    std::memcpy(a.frame.data(), &header, sizeof header);
    a.ok = DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, a.frame.data(), sizeof header, a.frame.data(),
                           static_cast<DWORD>(a.frame.size()), &a.returned, nullptr);
    a.error = a.ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    return a;
}

bool readIdentify(int n, std::vector<uint8_t>& data) {
    const FrameAnswer a = sendDataIn(n, kIdentifyDevice, 1, 0, kIdentifyTimeout);
    if (!a.ok || a.returned != a.frame.size())
        return false;
    data.assign(a.frame.begin() + sizeof(ATA_PASS_THROUGH_EX), a.frame.end());
    return true;
}

// READ SECTORS with a time-out shorter than the drive takes, through the
// back end, as the program sends its commands.
bool writeTimedOutRead(int n, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    const FrameAnswer a = sendDataIn(n, kReadSectors, kTimedOutSectors, kDeviceLba, kShortTimeout);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    if (!a.opened)
        return false;
    size_t changed = 0;
    for (size_t i = sizeof(ATA_PASS_THROUGH_EX); i < a.frame.size(); ++i)
        changed += a.frame[i] != kFill;
    std::ofstream out(file);
    out << "succeeded " << (a.ok ? 1 : 0) << "\nerror " << a.error << "\nreturned " << a.returned
        << "\nchanged " << changed << "\nmilliseconds " << ms << '\n';
    return bool(out);
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [SLOW_DISK_SERIAL...]\n", argv[0]);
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
    std::vector<std::string> serials(kDriveNumbers);
    for (int n = 0; n < kDriveNumbers; ++n) {
        std::vector<uint8_t> identify;
        if (!readIdentify(n, identify))
            continue;
        serials[size_t(n)] = rawsense::serialOf(identify);
        std::ofstream file(out + "/identify-" + std::to_string(n) + ".bin", std::ios::binary);
        file.write(reinterpret_cast<const char*>(identify.data()),
                   static_cast<std::streamsize>(identify.size()));
    }
    for (int i = 2; i < argc; ++i) {
        const std::string serial = argv[i];
        const auto at = std::find(serials.begin(), serials.end(), serial);
        const std::string node = rawsense::nodeOfSerial(serial);
        const std::string table = out + "/raw-sense.txt";
        if (at == serials.end() || node.empty() ||
            !writeTimedOutRead(int(at - serials.begin()), out + "/timeout-" + serial + ".txt") ||
            !rawsense::measureAnswers(node, table) || !rawsense::measureTimeOut(node, table)) {
            std::fprintf(stderr, "the time-out of the disk of serial %s was not measured\n",
                         serial.c_str());
            result = 1;
        }
    }
    platform::installBackend(nullptr);
    return result;
}
