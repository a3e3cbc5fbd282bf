// Shared pieces of the fixed-purpose command tests: drives of each transport,
// the caller's frames filled so that a field the command forgets shows, and
// readers of the recorded frames at their published offsets.
#pragma once

#include "CommandFixture.h"

#include <functional>

namespace fixedtest {

using Bytes = std::vector<uint8_t>;

constexpr size_t kAtaHeader = 40;
constexpr size_t kScsiHeader = 44;
constexpr size_t kDirectHeader = 48; // ATA_PASS_THROUGH_DIRECT, 64-bit layout
constexpr uint8_t kHeaderFill = 0xCC;

// Makes the drive answer GetTransport with the given transport: ATA behind
// Storport with a SATA name, SCSI behind a SCSI miniport that refuses ATA
// pass-through, or none (no miniport answer, a USB bus).
inline void setTransport(simulated::DriveDescription& d, DriveTransport transport) {
    switch (transport) {
    case TransportAta:
        d.portDriver = StoragePortCodeSetStorport;
        d.busType = BusTypeSata;
        d.friendlyName = u"SIMULATED SATA Device";
        break;
    case TransportScsi:
        d.portDriver = StoragePortCodeSetSCSIport;
        d.busType = BusTypeSas;
        d.friendlyName = u"SIMULATED SCSI Disk Device";
        d.acceptsAtaPassThrough = false;
        break;
    default:
        d.portDriver = -1;
        d.busType = BusTypeUsb;
        d.friendlyName = u"SIMULATED USB Device";
        break;
    }
}

// A caller's frame: the header room filled with a byte the command must
// overwrite, the data area with bytes that tell their offset.
inline uint8_t dataByte(size_t i) {
    return static_cast<uint8_t>(i * 7 + 3);
}
inline Bytes callerFrame(size_t bytes, size_t header) {
    Bytes f(bytes);
    for (size_t i = 0; i < bytes; ++i)
        f[i] = i < header ? kHeaderFill : dataByte(i);
    return f;
}

inline bool isPassThrough(DWORD code) {
    return code == IOCTL_ATA_PASS_THROUGH || code == IOCTL_ATA_PASS_THROUGH_DIRECT ||
           code == IOCTL_SCSI_PASS_THROUGH;
}

// The pass-through requests of a record (the transport queries left out).
inline std::vector<simulated::RecordedRequest>
passThroughs(const std::vector<simulated::RecordedRequest>& all) {
    std::vector<simulated::RecordedRequest> out;
    for (const auto& r : all)
        if (isPassThrough(r.code))
            out.push_back(r);
    return out;
}

inline uint64_t le64(const Bytes& b, size_t at) {
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}

} // namespace fixedtest
