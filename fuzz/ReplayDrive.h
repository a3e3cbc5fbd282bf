// A drive made of recorded answers: every request is taken as a drive would
// take it and answered with the next bytes of a record (a fuzzer's input),
// and the recorder that writes such a record from a real (simulated) drive.
// The record, request by request:
//   storage property query   the adapter's bus type (the miniport query
//                            fails, so the transport comes from the bus)
//   geometry (either form)   the answer's bytes, up to kGeometryBytes
//   ATA pass-through         the returned Error and Status registers, then
//                            the data of a data-in command
//   SCSI pass-through        the SCSI status, a sense length and the sense,
//                            then the data of a data-in command
// Anything else fails with ERROR_INVALID_FUNCTION and takes nothing.
#pragma once

#include "FuzzInput.h"

#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fuzzing {

constexpr char kReplayPath[] = "\\\\.\\PHYSICALDRIVE0";
constexpr size_t kMaxSenseBytes = 32;
constexpr size_t kGeometryBytes = sizeof(DISK_GEOMETRY_EX);

// Copies as much of src as fits into [out + offset, out + outSize).
inline void Place(uint8_t* out, size_t outSize, size_t offset, const std::vector<uint8_t>& src) {
    if (offset >= outSize || src.empty())
        return;
    std::memcpy(out + offset, src.data(), std::min(src.size(), outSize - offset));
}

inline bool IsAdapterQuery(const platform::IoRequest& r) {
    STORAGE_PROPERTY_QUERY query{};
    if (r.inSize < sizeof query || !r.in)
        return false;
    std::memcpy(&query, r.in, sizeof query);
    return query.PropertyId == StorageAdapterProperty;
}

inline bool IsGeometry(DWORD code) {
    return code == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX || code == IOCTL_DISK_GET_DRIVE_GEOMETRY;
}

class ReplayDrive : public platform::Device {
public:
    explicit ReplayDrive(FuzzInput& input) : input_(input) {}

    bool control(platform::IoRequest& r, DWORD& error) override {
        if (r.code == IOCTL_STORAGE_QUERY_PROPERTY)
            return Query(r, error);
        if (IsGeometry(r.code))
            return Geometry(r, error);
        if (r.code == IOCTL_ATA_PASS_THROUGH)
            return Ata(r, error);
        if (r.code == IOCTL_SCSI_PASS_THROUGH)
            return Scsi(r, error);
        error = ERROR_INVALID_FUNCTION;
        return false;
    }

private:
    bool Query(platform::IoRequest& r, DWORD& error) {
        if (!IsAdapterQuery(r) || !r.out) {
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

    bool Geometry(platform::IoRequest& r, DWORD& error) {
        if (!r.out) {
            error = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        const size_t bytes = std::min<size_t>(r.outSize, kGeometryBytes);
        input_.Fill(r.out, bytes);
        r.bytesReturned = static_cast<DWORD>(bytes);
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
            Place(r.out, r.outSize, frame.DataBufferOffset, input_.Bytes(frame.DataTransferLength));
        return true;
    }

    bool Scsi(platform::IoRequest& r, DWORD& error) {
        if (!Begin(r, sizeof(SCSI_PASS_THROUGH), error))
            return false;
        SCSI_PASS_THROUGH frame;
        std::memcpy(&frame, r.out, sizeof frame);
        frame.ScsiStatus = input_.Byte();
        std::vector<uint8_t> sense = input_.Bytes(input_.Byte() % (kMaxSenseBytes + 1));
        sense.resize(std::min<size_t>(sense.size(), frame.SenseInfoLength));
        Place(r.out, r.outSize, frame.SenseInfoOffset, sense);
        frame.SenseInfoLength = static_cast<UCHAR>(sense.size());
        std::memcpy(r.out, &frame, sizeof frame);
        if (frame.DataIn == SCSI_IOCTL_DATA_IN)
            Place(r.out, r.outSize, frame.DataBufferOffset, input_.Bytes(frame.DataTransferLength));
        return true;
    }

    FuzzInput& input_;
};

// Passes every request to a drive and appends its answers to a record in
// the form ReplayDrive reads them.
class RecordingDrive : public platform::Device {
public:
    RecordingDrive(std::shared_ptr<platform::Device> drive, std::vector<uint8_t>& record)
        : drive_(std::move(drive)), record_(record) {}

    bool control(platform::IoRequest& r, DWORD& error) override {
        if (r.code == IOCTL_STORAGE_QUERY_PROPERTY && !IsAdapterQuery(r)) {
            error = ERROR_NOT_SUPPORTED; // as the replay answers it
            return false;
        }
        if (r.code != IOCTL_STORAGE_QUERY_PROPERTY && !IsGeometry(r.code) &&
            r.code != IOCTL_ATA_PASS_THROUGH && r.code != IOCTL_SCSI_PASS_THROUGH) {
            error = ERROR_INVALID_FUNCTION;
            return false;
        }
        const bool ok = drive_->control(r, error);
        if (r.code == IOCTL_STORAGE_QUERY_PROPERTY) {
            record_.push_back(ok ? r.out[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)] : 0);
        } else if (IsGeometry(r.code)) {
            std::vector<uint8_t> bytes(std::min<size_t>(r.outSize, kGeometryBytes), 0);
            if (ok)
                std::memcpy(bytes.data(), r.out, std::min<size_t>(bytes.size(), r.bytesReturned));
            Add(bytes);
        } else if (r.code == IOCTL_ATA_PASS_THROUGH) {
            ATA_PASS_THROUGH_EX f;
            std::memcpy(&f, ok ? r.out : r.in, sizeof f);
            record_.push_back(ok ? f.CurrentTaskFile[TaskError] : 0x04);
            record_.push_back(ok ? f.CurrentTaskFile[TaskStatus] : 0x51);
            if (f.AtaFlags & ATA_FLAGS_DATA_IN)
                AddData(r, ok, f.DataBufferOffset, f.DataTransferLength);
        } else {
            SCSI_PASS_THROUGH f;
            std::memcpy(&f, ok ? r.out : r.in, sizeof f);
            record_.push_back(ok ? f.ScsiStatus : SCSISTAT_CHECK_CONDITION);
            const UCHAR sense = ok ? f.SenseInfoLength : 0;
            record_.push_back(sense);
            AddData(r, ok, f.SenseInfoOffset, sense);
            if (f.DataIn == SCSI_IOCTL_DATA_IN)
                AddData(r, ok, f.DataBufferOffset, f.DataTransferLength);
        }
        return ok;
    }

private:
    void Add(const std::vector<uint8_t>& bytes) {
        record_.insert(record_.end(), bytes.begin(), bytes.end());
    }
    void AddData(const platform::IoRequest& r, bool ok, size_t offset, size_t length) {
        std::vector<uint8_t> bytes(length, 0);
        if (ok && length > 0 && offset < r.outSize)
            std::memcpy(bytes.data(), r.out + offset, std::min(length, r.outSize - offset));
        Add(bytes);
    }

    std::shared_ptr<platform::Device> drive_;
    std::vector<uint8_t>& record_;
};

} // namespace fuzzing
