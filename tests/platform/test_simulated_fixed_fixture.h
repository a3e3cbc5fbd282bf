// The frames of the fixed-purpose commands as a host sends them, built field
// by field and sent through DeviceIoControl, with what the drive answered.
#pragma once

#include "test_simulated_fixture.h"

#include <string>

namespace simtest {

constexpr uint8_t kDownloadMicrocode = 0x92;
constexpr uint8_t kDeviceReset = 0x08;

// What a command came back with: the request's own success, then the
// drive's Error and Status (ATA) or ScsiStatus.
struct Outcome {
    Answer answer;
    uint8_t error = 0xFF;
    uint8_t status = 0;
    uint8_t scsiStatus = 0xFF;
    uint32_t transferred = 0;
    Bytes data;
};

// ATA_PASS_THROUGH_EX, data out (or none when data is empty).
inline Outcome sendAtaOut(HANDLE h, const TaskFile& tf, const Bytes& data, ULONG timeout = 60) {
    const USHORT flags = data.empty() ? 0 : ATA_FLAGS_DATA_OUT;
    ATA_PASS_THROUGH_EX header = ataHeader(tf, flags, static_cast<ULONG>(data.size()), timeout);
    Bytes frame(sizeof header + data.size());
    std::memcpy(frame.data(), &header, sizeof header);
    std::copy(data.begin(), data.end(), frame.begin() + sizeof header);
    Outcome o;
    DWORD returned = 0;
    SetLastError(0);
    o.answer.ok =
        DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH, frame.data(), static_cast<DWORD>(frame.size()),
                        frame.data(), sizeof header, &returned, nullptr);
    o.answer.error = o.answer.ok ? 0 : GetLastError();
    o.error = headerOf(frame).CurrentTaskFile[TaskError];
    o.status = headerOf(frame).CurrentTaskFile[TaskStatus];
    o.transferred = headerOf(frame).DataTransferLength;
    return o;
}

// ATA_PASS_THROUGH_DIRECT with the data buffer by address.
inline Outcome sendDirect(HANDLE h, const TaskFile& tf, USHORT flags, Bytes& data, ULONG timeout) {
    ATA_PASS_THROUGH_DIRECT d = directHeader(tf, flags, data, timeout);
    Outcome o;
    DWORD returned = 0;
    o.answer.ok = DeviceIoControl(h, IOCTL_ATA_PASS_THROUGH_DIRECT, &d, sizeof d, &d, sizeof d,
                                  &returned, nullptr);
    o.answer.error = o.answer.ok ? 0 : GetLastError();
    o.error = d.CurrentTaskFile[TaskError];
    o.status = d.CurrentTaskFile[TaskStatus];
    o.transferred = d.DataTransferLength;
    o.data = data;
    return o;
}

// SCSI_PASS_THROUGH with a command block; data out, or `inBytes` in.
inline Outcome sendScsi(HANDLE h, const Bytes& cdb, UCHAR dataIn, const Bytes& out,
                        size_t inBytes = 0) {
    const size_t length = dataIn == SCSI_IOCTL_DATA_IN ? inBytes : out.size();
    SCSI_PASS_THROUGH header = scsiHeader(cdb, dataIn, static_cast<ULONG>(length));
    if (length == 0)
        header.DataBufferOffset = 0;
    Bytes frame = scsiFrame(header, length);
    if (dataIn != SCSI_IOCTL_DATA_IN)
        std::copy(out.begin(), out.end(), frame.begin() + sizeof header);
    const DWORD inSize =
        dataIn == SCSI_IOCTL_DATA_IN ? sizeof header : static_cast<DWORD>(frame.size());
    const DWORD outSize =
        dataIn == SCSI_IOCTL_DATA_IN ? static_cast<DWORD>(frame.size()) : sizeof header;
    Outcome o;
    DWORD returned = 0;
    o.answer.ok = DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH, frame.data(), inSize, frame.data(),
                                  outSize, &returned, nullptr);
    o.answer.error = o.answer.ok ? 0 : GetLastError();
    o.answer.returned = returned;
    const SCSI_PASS_THROUGH back = scsiHeaderOf(frame);
    o.scsiStatus = back.ScsiStatus;
    if (dataIn == SCSI_IOCTL_DATA_IN)
        o.data = slice(frame, sizeof header, length);
    o.transferred = back.DataTransferLength; // what the drive says it moved
    return o;
}

// IDENTIFY DEVICE through SAT (every drive here takes SCSI pass-through).
inline Bytes identifyOf(HANDLE h) {
    const Bytes cdb = sat16(kPioInByte1, kPioInByte2, {0, 1, 0, 0, 0, 0, kIdentify});
    return sendScsi(h, cdb, SCSI_IOCTL_DATA_IN, {}, 512).data;
}

// The firmware revision of IDENTIFY words 23-26 (ATA string: the first
// character of each word in its high byte).
inline std::string firmwareOf(const Bytes& identify) {
    std::string text;
    for (size_t w = 23; w < 27; ++w) {
        text += static_cast<char>(identify.at(2 * w + 1));
        text += static_cast<char>(identify.at(2 * w));
    }
    return text;
}

// The integrity word still checks: all 512 bytes add up to zero.
inline bool checksumHolds(const Bytes& identify) {
    uint8_t sum = 0;
    for (uint8_t b : identify)
        sum = static_cast<uint8_t>(sum + b);
    return identify.size() == 512 && identify[510] == 0xA5 && sum == 0;
}

// An image whose bytes tell their offset.
inline Bytes patternImage(size_t bytes) {
    Bytes b(bytes);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = static_cast<uint8_t>((i * 13 + 5) ^ (i >> 9));
    return b;
}

} // namespace simtest
