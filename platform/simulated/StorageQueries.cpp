/*
 * Translates a drive's description into the answer set of the shared storage query code, which
 * then serves the request.
 */
#include "platform/simulated/StorageQueries.h"

namespace simulated {

namespace {

constexpr DWORD kBytesPerSector = 512;

} // namespace

DISK_GEOMETRY geometryOf(const DriveDescription& d) {
    // Zero cylinders means no geometry was given, even if other fields are set.
    if (d.geometry.Cylinders.QuadPart != 0)
        return d.geometry;
    return storage::derivedGeometry(d.capacityBytes, kBytesPerSector, FixedMedia);
}

bool answerStorageQuery(const DriveDescription& d, platform::IoRequest& request, DWORD& error) {
    storage::DiskAnswers answers;
    answers.portDriver = d.portDriver;
    answers.busType = d.busType;
    answers.maxTransferBytes = d.maxTransferBytes;
    answers.deviceNumberSupported = d.deviceNumberSupported;
    answers.deviceNumber = static_cast<DWORD>(d.driveNumber);
    answers.geometrySupported = d.geometrySupported;
    answers.geometryExSupported = d.geometryExSupported;
    // Capturing d by reference is enough, since answers lives only until this function returns.
    // Geometry and size come from the same description.
    answers.geometry = [&d](DISK_GEOMETRY& geometry, uint64_t& sizeBytes) {
        geometry = geometryOf(d);
        sizeBytes = d.capacityBytes;
        return DWORD(ERROR_SUCCESS);
    };
    return storage::answerStorageQuery(answers, request, error);
}

} // namespace simulated
