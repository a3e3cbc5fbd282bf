/*
 * Translates a disk's facts into the form the shared storage answers take, then hands the request
 * over to them. The table supplies the bus type and port driver, and the geometry is worked out
 * when the callback runs, from the size the caller's query returns.
 */
#include "platform/linux/StorageFacts.h"

namespace linuxdrives {

namespace {

struct BusRow {
    DiskBus bus;
    BYTE busType;
    bool hasMiniport;
};
constexpr BusRow kBuses[] = {
    {DiskBus::Libata, BusTypeSata, true},    {DiskBus::Sas, BusTypeSas, true},
    {DiskBus::Scsi, BusTypeScsi, true},      {DiskBus::Usb, BusTypeUsb, false},
    {DiskBus::LibataPata, BusTypeAta, true},
};

const BusRow& rowOf(DiskBus bus) {
    for (const BusRow& row : kBuses)
        if (row.bus == bus)
            return row;
    // The fallback is the SCSI row by position, so the table's order matters here.
    return kBuses[2];
}

} // namespace

DISK_GEOMETRY geometryOf(const DiskFacts& f, uint64_t sizeBytes) {
    return storage::derivedGeometry(sizeBytes, f.logicalBlockBytes,
                                    f.removable ? RemovableMedia : FixedMedia);
}

bool answerStorageQuery(const DiskFacts& f, DWORD number, const SizeQuery& size,
                        platform::IoRequest& request, DWORD& error) {
    const BusRow& row = rowOf(f.bus);
    storage::DiskAnswers answers;
    answers.portDriver = row.hasMiniport ? StoragePortCodeSetStorport : -1;
    answers.busType = row.busType;
    answers.maxTransferBytes = f.maxTransferBytes;
    answers.deviceNumber = number;
    // Captures f and size by reference, so the callback must not be used after this call returns.
    // When size fails, geometry is left as it was.
    answers.geometry = [&f, &size](DISK_GEOMETRY& geometry, uint64_t& sizeBytes) {
        const DWORD err = size(sizeBytes);
        if (err == ERROR_SUCCESS)
            geometry = geometryOf(f, sizeBytes);
        return err;
    };
    return storage::answerStorageQuery(answers, request, error);
}

} // namespace linuxdrives
