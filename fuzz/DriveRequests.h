// Requests to an open drive made from a fuzzer's input, each as a
// program (or anything else on the machine) could send it: a control code
// from the drive's list or any other, an input buffer of any length and
// content, an output buffer of any size, the same buffer for both or not.
//
// Each request: code selector byte, flags byte (bit 0: output is the input
// buffer), input length word, output length word, then the input bytes.
#pragma once

#include "FuzzInput.h"

#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <string>
#include <vector>

namespace fuzzing {

constexpr DWORD kControlCodes[] = {
    IOCTL_ATA_PASS_THROUGH,        IOCTL_ATA_PASS_THROUGH_DIRECT,
    IOCTL_SCSI_PASS_THROUGH,       IOCTL_SCSI_PASS_THROUGH_DIRECT,
    IOCTL_STORAGE_QUERY_PROPERTY,  IOCTL_STORAGE_GET_DEVICE_NUMBER,
    IOCTL_DISK_GET_DRIVE_GEOMETRY, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
};
constexpr size_t kControlCodeCount = sizeof kControlCodes / sizeof kControlCodes[0];
constexpr int kMaxRequests = 8;
constexpr uint16_t kMaxBuffer = 8192;
// The direct form's data buffer: as long as the frame says, up to this.
constexpr ULONG kMaxDirectData = 64 * 1024;

inline std::string DrivePath(int number) {
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

inline void SendRequests(platform::Device& drive, FuzzInput& input) {
    for (int i = 0; i < kMaxRequests && input.left() > 0; ++i) {
        const uint8_t selector = input.Byte();
        const DWORD code =
            selector < kControlCodeCount ? kControlCodes[selector] : 0x00040000u | selector;
        const bool sameBuffer = input.Byte() & 1;
        const uint16_t inSize = input.Word() % kMaxBuffer;
        const uint16_t outSize = input.Word() % kMaxBuffer;
        // Exactly as long as asked, so a read beyond it is seen.
        std::vector<uint8_t> in = input.Bytes(inSize);
        in.resize(inSize);
        std::vector<uint8_t> out(sameBuffer ? 0 : outSize);
        std::vector<uint8_t> direct;
        if (code == IOCTL_ATA_PASS_THROUGH_DIRECT && in.size() >= sizeof(ATA_PASS_THROUGH_DIRECT)) {
            // The pointer must point somewhere real, as the caller's would.
            auto* frame = reinterpret_cast<ATA_PASS_THROUGH_DIRECT*>(in.data());
            if (frame->DataTransferLength > kMaxDirectData)
                frame->DataTransferLength = kMaxDirectData;
            direct.resize(frame->DataTransferLength);
            frame->DataBuffer = direct.empty() ? nullptr : direct.data();
        }

        platform::IoRequest request;
        request.code = code;
        request.in = in.empty() ? nullptr : in.data();
        request.inSize = static_cast<DWORD>(in.size());
        if (sameBuffer) {
            request.out = in.empty() ? nullptr : in.data();
            request.outSize = static_cast<DWORD>(std::min<size_t>(outSize, in.size()));
        } else {
            request.out = out.empty() ? nullptr : out.data();
            request.outSize = static_cast<DWORD>(out.size());
        }
        DWORD error = 0;
        drive.control(request, error);
    }
}

} // namespace fuzzing
