// The scan's vendor-data probe (GetIsSorvik) reading what a drive answers:
// the diagnostic sector with its signature, config ID and vendor words, the
// unlock exchange, the format data behind the warranty lines and the flash
// identification behind the die-size text, through the command layer.
//
// The drive is a replay of the input: every pass-through request is taken
// as a drive would take it and answered with the next bytes of the input,
// the returned Error and Status registers (or the SCSI status and sense)
// first, then the data of a data-in command.
#include "FuzzInput.h"
#include "GuiApplication.h"

#include "engine/QCDevice.h"
#include "platform/Clock.h"
#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kDrivePath[] = "\\\\.\\PHYSICALDRIVE0";
constexpr size_t kMaxSenseBytes = 32;

// Copies as much of src as fits into [out + offset, out + outSize).
void Place(uint8_t* out, size_t outSize, size_t offset, const std::vector<uint8_t>& src,
           size_t length) {
    if (offset >= outSize || src.empty())
        return;
    std::memcpy(out + offset, src.data(), std::min({length, src.size(), outSize - offset}));
}

class ReplayDrive : public platform::Device {
public:
    explicit ReplayDrive(fuzzing::FuzzInput& input) : input_(input) {}

    bool control(platform::IoRequest& r, DWORD& error) override {
        switch (r.code) {
        case IOCTL_STORAGE_QUERY_PROPERTY:
            return Query(r, error);
        case IOCTL_ATA_PASS_THROUGH:
            return Ata(r, error);
        case IOCTL_SCSI_PASS_THROUGH:
            return Scsi(r, error);
        default:
            error = ERROR_INVALID_FUNCTION;
            return false;
        }
    }

private:
    // The miniport query fails, the adapter's bus type is the input's.
    bool Query(platform::IoRequest& r, DWORD& error) {
        STORAGE_PROPERTY_QUERY query{};
        if (r.inSize < sizeof query || !r.out) {
            error = ERROR_INVALID_PARAMETER;
            return false;
        }
        std::memcpy(&query, r.in, sizeof query);
        if (query.PropertyId != StorageAdapterProperty) {
            error = ERROR_NOT_SUPPORTED;
            return false;
        }
        STORAGE_ADAPTER_DESCRIPTOR adapter{};
        adapter.Version = adapter.Size = sizeof adapter;
        adapter.BusType = input_.Byte();
        r.bytesReturned = std::min<DWORD>(r.outSize, sizeof adapter);
        std::memcpy(r.out, &adapter, r.bytesReturned);
        return true;
    }

    bool Begin(platform::IoRequest& r, size_t header, DWORD& error) {
        if (r.inSize < header || r.outSize < header || !r.in || !r.out) {
            error = ERROR_INVALID_PARAMETER;
            return false;
        }
        if (r.out != r.in)
            std::memcpy(r.out, r.in, std::min(r.inSize, r.outSize));
        r.bytesReturned = r.outSize;
        return true;
    }

    bool Ata(platform::IoRequest& r, DWORD& error) {
        if (!Begin(r, sizeof(ATA_PASS_THROUGH_EX), error))
            return false;
        ATA_PASS_THROUGH_EX frame;
        std::memcpy(&frame, r.out, sizeof frame);
        frame.CurrentTaskFile[TaskError] = input_.Byte();
        frame.CurrentTaskFile[TaskStatus] = input_.Byte();
        std::memcpy(r.out, &frame, sizeof frame);
        if (frame.AtaFlags & ATA_FLAGS_DATA_IN)
            Place(r.out, r.outSize, frame.DataBufferOffset, input_.Bytes(frame.DataTransferLength),
                  frame.DataTransferLength);
        return true;
    }

    bool Scsi(platform::IoRequest& r, DWORD& error) {
        if (!Begin(r, sizeof(SCSI_PASS_THROUGH), error))
            return false;
        SCSI_PASS_THROUGH frame;
        std::memcpy(&frame, r.out, sizeof frame);
        frame.ScsiStatus = input_.Byte();
        const std::vector<uint8_t> sense = input_.Bytes(input_.Byte() % (kMaxSenseBytes + 1));
        const size_t senseBytes = std::min<size_t>(sense.size(), frame.SenseInfoLength);
        Place(r.out, r.outSize, frame.SenseInfoOffset, sense, senseBytes);
        frame.SenseInfoLength = static_cast<UCHAR>(senseBytes);
        std::memcpy(r.out, &frame, sizeof frame);
        if (frame.DataIn == SCSI_IOCTL_DATA_IN)
            Place(r.out, r.outSize, frame.DataBufferOffset, input_.Bytes(frame.DataTransferLength),
                  frame.DataTransferLength);
        return true;
    }

    fuzzing::FuzzInput& input_;
};

class ReplayBackend : public platform::DriveBackend {
public:
    fuzzing::FuzzInput* input = nullptr;

    std::shared_ptr<platform::Device> open(const std::string& path, DWORD, DWORD& error) override {
        if (path != kDrivePath || !input) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return std::make_shared<ReplayDrive>(*input);
    }
};

platform::VirtualClock virtualClock;
ReplayBackend replay;

void NoStatus(void*, int, int) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::GuiApplication();
    platform::installClock(&virtualClock);
    platform::installBackend(&replay);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QCDevice engine(nullptr, &NoStatus, nullptr);
    fuzzing::FuzzInput input(data, size);
    replay.input = &input;
    if (engine.OpenDrive(kDrivePath) == 0) {
        char configId[8];
        uint32_t wordA = 0, wordB = 0;
        char dieSize[40];
        int generation = 0;
        engine.GetIsSorvik(configId, wordA, wordB, dieSize, generation);
        // The die-size text is kept as a C string of the record.
        if (std::memchr(dieSize, 0, sizeof dieSize) == nullptr)
            __builtin_trap();
        engine.CloseDrive();
    }
    replay.input = nullptr;
    virtualClock.clearSleeps();
    return 0;
}
