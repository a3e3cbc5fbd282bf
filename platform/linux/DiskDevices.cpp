/*
 * Answers control requests on an opened device, with one class for each kind of handle. Every
 * control() zeroes bytesReturned, picks a handler by request code and fails with
 * ERROR_INVALID_FUNCTION when it has none. The physical drive alone holds a descriptor and reaches
 * the disk; the other two answer from values fixed at construction. Callers get them through the
 * three factory functions, as plain platform::Device pointers.
 */
#include "platform/linux/DiskDevices.h"

#include "platform/linux/ErrnoMap.h"
#include "platform/linux/PassThroughFrames.h"
#include "platform/linux/StorageFacts.h"

#include <linux/fs.h>

namespace linuxdrives {

namespace {

// Takes over fd at construction and closes it in the destructor, so a copied object would close
// the same descriptor twice.
class PhysicalDrive : public platform::Device {
public:
    PhysicalDrive(std::shared_ptr<const SystemCalls> calls, int fd, DiskFacts facts, DWORD number)
        : calls_(std::move(calls)), fd_(fd), facts_(std::move(facts)), number_(number) {}
    ~PhysicalDrive() override { calls_->close(fd_); }

    bool control(platform::IoRequest& request, DWORD& error) override {
        request.bytesReturned = 0;
        // The channel borrows calls_ and fd_ without owning them, so it is built for each request
        // and must not be kept after it.
        const DiskChannel disk{calls_.get(), fd_, facts_.maxTransferBytes};
        switch (request.code) {
        case IOCTL_ATA_PASS_THROUGH:
            return ataPassThrough(disk, request, error);
        case IOCTL_ATA_PASS_THROUGH_DIRECT:
            return ataPassThroughDirect(disk, request, error);
        case IOCTL_SCSI_PASS_THROUGH:
            return scsiPassThrough(disk, request, error);
        default:
            break;
        }
        // The size goes in as a callback, so the ioctl behind it runs only when the query calls
        // for it.
        if (isStorageQuery(request.code))
            return answerStorageQuery(
                facts_, number_, [this](uint64_t& b) { return size(b); }, request, error);
        error = ERROR_INVALID_FUNCTION;
        return false;
    }

private:
    // Writes bytes only on success. The ioctl wrapper returns the errno itself, not -1, so ENODEV
    // comes out as ERROR_DEVICE_NOT_CONNECTED.
    DWORD size(uint64_t& bytes) const {
        uint64_t value = 0;
        const int err = calls_->ioctl(fd_, BLKGETSIZE64, &value);
        if (err != 0)
            return windowsErrorOfErrno(err);
        bytes = value;
        return ERROR_SUCCESS;
    }

    // Shared, so the descriptor can still be closed when the drive outlives the back end that
    // opened it.
    std::shared_ptr<const SystemCalls> calls_;
    const int fd_;
    const DiskFacts facts_;
    const DWORD number_;
};

class DiskInterface : public platform::Device {
public:
    DiskInterface(DiskFacts facts, DWORD number) : facts_(std::move(facts)), number_(number) {}

    bool control(platform::IoRequest& request, DWORD& error) override {
        request.bytesReturned = 0;
        if (request.code == IOCTL_STORAGE_GET_DEVICE_NUMBER ||
            request.code == IOCTL_STORAGE_QUERY_PROPERTY)
            return answerStorageQuery(facts_, number_, noSize, request, error);
        error = ERROR_INVALID_FUNCTION;
        return false;
    }

private:
    // Fills the size callback: with no descriptor there is nothing to ask.
    static DWORD noSize(uint64_t&) { return ERROR_INVALID_FUNCTION; }
    const DiskFacts facts_;
    const DWORD number_;
};

class SystemVolume : public platform::Device {
public:
    SystemVolume(DWORD number, DWORD partition) : number_(number), partition_(partition) {}

    bool control(platform::IoRequest& request, DWORD& error) override {
        request.bytesReturned = 0;
        if (request.code == IOCTL_STORAGE_GET_DEVICE_NUMBER)
            return answerDeviceNumber(number_, partition_, request, error);
        error = ERROR_INVALID_FUNCTION;
        return false;
    }

private:
    const DWORD number_;
    // 0 when the volume is not reported as a partition of the disk.
    const DWORD partition_;
};

} // namespace

std::shared_ptr<platform::Device> makePhysicalDrive(std::shared_ptr<const SystemCalls> calls,
                                                    int fd, DiskFacts facts, DWORD number) {
    return std::make_shared<PhysicalDrive>(std::move(calls), fd, std::move(facts), number);
}

std::shared_ptr<platform::Device> makeDiskInterface(DiskFacts facts, DWORD number) {
    return std::make_shared<DiskInterface>(std::move(facts), number);
}

std::shared_ptr<platform::Device> makeSystemVolume(DWORD number, DWORD partition) {
    return std::make_shared<SystemVolume>(number, partition);
}

} // namespace linuxdrives
