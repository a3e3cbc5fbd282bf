// The storage queries of a simulated drive: property descriptors, device
// number, both geometries, and each switched off.
#include "test_simulated_fixture.h"

using namespace simtest;

namespace {

class SimulatedStorage : public SimulatedTest {
protected:
    // The drive has to be in the backend before it can be opened by its number, so a test finishes
    // changing the description before it calls this.
    HANDLE add(const simulated::DriveDescription& d) {
        backend.addDrive(d);
        return openDrive(d.driveNumber);
    }
    // Takes plain integers and casts them, so a test can send values outside the enumerations. The
    // default type 0 is the standard query, which returns the descriptor.
    Answer property(HANDLE h, int32_t id, void* out, DWORD outSize, int32_t type = 0) {
        STORAGE_PROPERTY_QUERY q{};
        q.PropertyId = static_cast<STORAGE_PROPERTY_ID>(id);
        q.QueryType = static_cast<STORAGE_QUERY_TYPE>(type);
        return control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof(q), out, outSize);
    }
};

TEST_F(SimulatedStorage, MiniportDescriptorCarriesThePortDriver) {
    simulated::DriveDescription d = sampleDrive(0);
    d.portDriver = StoragePortCodeSetSCSIport;
    HANDLE h = add(d);
    STORAGE_MINIPORT_DESCRIPTOR m{};
    Answer a = property(h, StorageMiniportProperty, &m, sizeof(m));
    ASSERT_TRUE(a.ok);
    // The descriptor is 16 bytes long, and its own Size field must agree with the count returned.
    EXPECT_EQ(a.returned, 16u);
    EXPECT_EQ(m.Portdriver, StoragePortCodeSetSCSIport);
    EXPECT_EQ(m.Size, 16u);
}

TEST_F(SimulatedStorage, AdapterDescriptorCarriesTheBusType) {
    simulated::DriveDescription d = sampleDrive(0);
    d.busType = 0x1A; // any byte value, as a driver may report
    HANDLE h = add(d);
    // Larger than the descriptor on purpose: the count of 32 then shows the descriptor's real size
    // and not the size of the buffer.
    BYTE out[64] = {};
    Answer a = property(h, StorageAdapterProperty, out, sizeof(out));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 32u);
    EXPECT_EQ(out[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)], 0x1A);
    STORAGE_ADAPTER_DESCRIPTOR ad;
    // Copied out of the byte buffer, which need not be aligned for the structure.
    std::memcpy(&ad, out, sizeof(ad));
    EXPECT_EQ(ad.MaximumTransferLength, d.maxTransferBytes);
}

TEST_F(SimulatedStorage, NegativeValuesMakeThatQueryFail) {
    simulated::DriveDescription d = sampleDrive(0);
    // -1 stands for a value that the drive's driver does not report; the matching query then fails
    // as an unsupported function.
    d.portDriver = -1;
    d.busType = -1;
    HANDLE h = add(d);
    BYTE out[64] = {};
    EXPECT_EQ(property(h, StorageMiniportProperty, out, 16).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(property(h, StorageAdapterProperty, out, 64).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // The exists query must agree with the standard one: a descriptor that cannot be read does not
    // exist either.
    EXPECT_FALSE(property(h, StorageMiniportProperty, out, 16, PropertyExistsQuery).ok);
}

TEST_F(SimulatedStorage, OutputSmallerThanTheDescriptorHeaderFails) {
    HANDLE h = add(sampleDrive(0));
    BYTE out[16] = {};
    // The header is two 4-byte fields, Version and Size. 7 bytes cannot hold it; the next test
    // shows that 8 are enough.
    EXPECT_EQ(property(h, StorageMiniportProperty, out, 7).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(SimulatedStorage, DescriptorIsCutToTheBufferWithItsFullSize) {
    HANDLE h = add(sampleDrive(0));
    BYTE out[16];
    // Filled with a mark, so that a write beyond the 8 bytes allowed would show.
    std::memset(out, 0xEE, sizeof(out));
    Answer a = property(h, StorageAdapterProperty, out, 8);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 8u);
    DWORD size;
    // Size follows the 4 bytes of Version. It gives the full 32 although just 8 bytes came back,
    // so a host can ask first and then bring a large enough buffer.
    std::memcpy(&size, out + 4, 4);
    EXPECT_EQ(size, 32u);
    // The first byte behind the given length, which must still hold the mark.
    EXPECT_EQ(out[8], 0xEE);
}

TEST_F(SimulatedStorage, OtherPropertiesAndShortQueriesFail) {
    HANDLE h = add(sampleDrive(0));
    BYTE out[64] = {};
    EXPECT_EQ(property(h, StorageDeviceIdProperty, out, 64).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // 7 is not a query type the drive knows. The property itself is fine, so the error is the
    // invalid parameter and not the invalid function.
    EXPECT_EQ(property(h, StorageMiniportProperty, out, 64, 7).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    STORAGE_PROPERTY_QUERY q{};
    q.PropertyId = StorageMiniportProperty;
    // 8 bytes hold the id and the type but not the whole query structure, so the input is too
    // short.
    EXPECT_FALSE(control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, 8, out, 64).ok);
}

TEST_F(SimulatedStorage, ExistsQueryAnswersWithoutData) {
    HANDLE h = add(sampleDrive(0));
    // No output buffer at all: the success of the call is the answer, and the header size rule of
    // the standard query does not apply.
    Answer a = property(h, StorageMiniportProperty, nullptr, 0, PropertyExistsQuery);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 0u);
}

TEST_F(SimulatedStorage, DeviceNumberOfADisk) {
    HANDLE h = add(sampleDrive(7));
    STORAGE_DEVICE_NUMBER n{};
    Answer a = control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n));
    ASSERT_TRUE(a.ok);
    // Three 4-byte fields: type, device number and partition number. Partition 0 stands for the
    // whole disk.
    EXPECT_EQ(a.returned, 12u);
    EXPECT_EQ(n.DeviceType, FILE_DEVICE_DISK);
    EXPECT_EQ(n.DeviceNumber, 7u);
    EXPECT_EQ(n.PartitionNumber, 0u);
    // One byte less than the structure fails; unlike a property descriptor, this answer is not cut
    // to fit.
    EXPECT_EQ(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, 11).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(SimulatedStorage, DeviceNumberSwitchedOff) {
    simulated::DriveDescription d = sampleDrive(0);
    d.deviceNumberSupported = false;
    HANDLE h = add(d);
    STORAGE_DEVICE_NUMBER n{};
    EXPECT_FALSE(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n)).ok);
}

TEST_F(SimulatedStorage, GeometryExGivesTheExactSize) {
    HANDLE h = add(sampleDrive(0));
    BYTE out[40] = {};
    Answer a = control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, out, sizeof(out));
    ASSERT_TRUE(a.ok);
    DISK_GEOMETRY_EX g;
    std::memcpy(&g, out, sizeof(g));
    EXPECT_EQ(static_cast<uint64_t>(g.DiskSize.QuadPart), 120034123776ull);
    EXPECT_EQ(g.Geometry.BytesPerSector, 512u);
    // The geometry of 24 bytes and the 8-byte disk size need 32 bytes, so 31 is one too few.
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, out, 31).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(SimulatedStorage, OldGeometryIsDerivedFromTheCapacity) {
    simulated::DriveDescription d = sampleDrive(0);
    // Switches off the extended query alone, so a host has to fall back to the old geometry, which
    // must go on working.
    d.geometryExSupported = false;
    HANDLE h = add(d);
    BYTE ex[40];
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, ex, 40).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    DISK_GEOMETRY g{};
    Answer a = control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof(g));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 24u);
    EXPECT_EQ(g.BytesPerSector, 512u);
    EXPECT_EQ(g.SectorsPerTrack, 63u);
    EXPECT_EQ(g.TracksPerCylinder, 255u);
    // The division rounds down: 14593 cylinders of 8225280 bytes are 120031511040, which is
    // 2612736 bytes less than the disk. The old geometry therefore cannot give the exact size.
    EXPECT_EQ(g.Cylinders.QuadPart, 14593); // 120034123776 / (512 * 63 * 255)
    EXPECT_EQ(g.MediaType, FixedMedia);
}

TEST_F(SimulatedStorage, GivenGeometryIsUsedAsItIs) {
    simulated::DriveDescription d = sampleDrive(0);
    // These values make 1000 * 16 * 32 * 4096 = 2097152000 bytes, which does not match the drive's
    // capacity, so a derived geometry could not pass for the given one.
    d.geometry.Cylinders.QuadPart = 1000;
    d.geometry.TracksPerCylinder = 16;
    d.geometry.SectorsPerTrack = 32;
    d.geometry.BytesPerSector = 4096;
    HANDLE h = add(d);
    DISK_GEOMETRY g{};
    ASSERT_TRUE(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof(g)).ok);
    EXPECT_EQ(g.Cylinders.QuadPart, 1000);
    EXPECT_EQ(g.BytesPerSector, 4096u);
}

TEST_F(SimulatedStorage, BothGeometriesSwitchedOff) {
    simulated::DriveDescription d = sampleDrive(0);
    d.geometryExSupported = false;
    // With the extended query off as well, the drive has no geometry left to report, and the old
    // query must fail instead of deriving one.
    d.geometrySupported = false;
    HANDLE h = add(d);
    DISK_GEOMETRY g{};
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof(g)).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

} // namespace
