// The SetupAPI disk-interface calls: the set's snapshot, the enumeration
// and the two-call contracts of the detail and property reads.
#include "platform/DriveBackend.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

class InterfaceBackend : public platform::DriveBackend {
public:
    std::shared_ptr<platform::Device> open(const std::string& path, DWORD access,
                                           DWORD& error) override {
        // The path is recorded before the refusal, so a test can check what reached the backend
        // even though no open succeeds.
        opened.push_back(path);
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // Returned by value, so a list already handed out does not change when a test later edits the
    // member.
    std::vector<platform::DiskInterface> diskInterfaces() override { return interfaces; }

    std::vector<platform::DiskInterface> interfaces;
    std::vector<std::string> opened;
};

// Builds one disk entry. The name and the flag are separate inputs, so an entry without a friendly
// name differs from one whose name is merely empty; the flag defaults to true.
platform::DiskInterface diskInterface(std::u16string path, std::u16string name,
                                      bool hasName = true) {
    platform::DiskInterface d;
    d.devicePath = std::move(path);
    d.friendlyName = std::move(name);
    d.hasFriendlyName = hasName;
    return d;
}

const std::u16string kPath0 =
    u"\\\\?\\scsi#disk&ven_kyt&prod_one#4&1&0&000000#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::u16string kPath1 = u"\\\\?\\ide#diskother#5&2#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::u16string kPath2 = u"\\\\?\\usbstor#disk#6&3#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

// Each test gets a fresh fixture, and so a fresh backend with an empty open log. Tests must
// destroy every set they make, because TearDown compares the count of open handles with the one
// taken in SetUp.
class PlatformSetupApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The order fixes the indexes the tests use: 0 and 1 have friendly names, 2 has none.
        // Several tests also rely on there being exactly three entries.
        backend.interfaces = {diskInterface(kPath0, u"KYT SATA Device"),
                              diskInterface(kPath1, u"Other SCSI Disk Device"),
                              diskInterface(kPath2, u"", false)};
        // The platform layer is given a pointer to a member of this fixture, so it must be
        // uninstalled before the fixture is destroyed.
        platform::installBackend(&backend);
        baseline = platform::openHandleCount();
    }
    void TearDown() override {
        platform::installBackend(nullptr);
        // A set or event left open by the test shows up here as a count above the baseline. A test
        // that returns early from a failed ASSERT after making a set can fail here as well.
        EXPECT_EQ(platform::openHandleCount(), baseline);
    }

    HDEVINFO diskSet() {
        return SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                    DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    }
    // The record is zeroed and then told its own size, because the calls check cbSize before they
    // use the record.
    static SP_DEVICE_INTERFACE_DATA interfaceRecord() {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        return data;
    }
    static SP_DEVINFO_DATA deviceRecord() {
        SP_DEVINFO_DATA data{};
        data.cbSize = sizeof(data);
        return data;
    }
    // The byte count the detail call should ask for: the fixed part before the path, then the path
    // and its terminator in two-byte units. With a four-byte cbSize, a path of 10 characters needs
    // 4 + 11 * 2 = 26 bytes.
    static DWORD detailSizeFor(const std::u16string& path) {
        return static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                  (path.size() + 1) * sizeof(WCHAR));
    }
    // The device record of interface index, read the way the drive code does.
    SP_DEVINFO_DATA deviceOf(HDEVINFO set, DWORD index) {
        SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
        // EXPECT and not ASSERT, since a GoogleTest ASSERT returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, index, &data),
                  TRUE);
        DWORD size = 0;
        // This call is meant to fail; only the size it writes matters. That size decides the
        // buffer written to below, so index must be one the set really holds.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        std::vector<BYTE> buffer(size);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device = deviceRecord();
        // The device record is filled as a side result of the detail read, which is the only way
        // these tests obtain one for the property calls.
        EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, &device),
                  TRUE);
        return device;
    }

    InterfaceBackend backend;
    int baseline = 0;
};

TEST(PlatformGuid, DiskInterfaceClassHasItsPublishedValue) {
    const GUID expected = {
        0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
    EXPECT_TRUE(GUID_DEVINTERFACE_DISK == expected);
    // Flips the lowest bit of one byte at a time, so a comparison that skipped any of the eight
    // Data4 bytes would be caught.
    for (int i = 0; i < 8; ++i) {
        GUID other = expected;
        other.Data4[i] ^= 1;
        EXPECT_FALSE(GUID_DEVINTERFACE_DISK == other);
    }
    GUID other = expected;
    other.Data3 = 0x11d1;
    EXPECT_FALSE(GUID_DEVINTERFACE_DISK == other);
}

TEST_F(PlatformSetupApi, EnumeratesEveryInterfaceThenNoMoreItems) {
    HDEVINFO set = diskSet();
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    ASSERT_NE(set, nullptr);
    for (DWORD i = 0; i < 3; ++i) {
        SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
        ASSERT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, i, &data),
                  TRUE);
        EXPECT_TRUE(data.InterfaceClassGuid == GUID_DEVINTERFACE_DISK);
        EXPECT_EQ(data.Flags & SPINT_ACTIVE, SPINT_ACTIVE);
    }
    // 3 is the first index past the three entries, 4 is one further, and 0xFFFFFFFF is the largest
    // DWORD, which would expose index arithmetic that wraps round to a valid entry.
    for (DWORD index : {3u, 4u, 0xFFFFFFFFu}) {
        SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
        // Clearing the error first proves that the code read below was set by this call and is not
        // left over from an earlier one.
        SetLastError(0);
        EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, index, &data),
                  FALSE);
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    }
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), TRUE);
}

TEST_F(PlatformSetupApi, TheSetIsASnapshotTakenWhenItWasMade) {
    HDEVINFO set = diskSet();
    // Shrinks the backend's list between the two sets: the first must still hold index 2, while
    // the second holds one entry and so already ends at index 1.
    backend.interfaces.resize(1);
    HDEVINFO later = diskSet();
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 2, &data), TRUE);
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(later, nullptr, &GUID_DEVINTERFACE_DISK, 1, &data),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    SetupDiDestroyDeviceInfoList(later);
}

// One row of the table for SetupDiGetClassDevsW. The error field is read only when valid is false
// and the items field only when it is true, so the other one is left at 0 in each row.
struct ClassDevsCase {
    const char* name;
    bool nullGuid;
    bool otherGuid;
    DWORD flags;
    bool enumerator;
    bool valid;   // a set is returned
    DWORD error;  // when not valid
    size_t items; // interfaces in the set when valid
};

// Deriving from the plain fixture gives each row the same three disks and the same handle check at
// the end.
class PlatformSetupApiClassDevs : public PlatformSetupApi,
                                  public ::testing::WithParamInterface<ClassDevsCase> {};

TEST_P(PlatformSetupApiClassDevs, GivesTheListOnlyForPresentDiskInterfaces) {
    const ClassDevsCase& c = GetParam();
    const GUID other = {
        0x4d36e967, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    // nullGuid wins over otherGuid, so a row that set both would pass a null class.
    const GUID* guid = c.nullGuid ? nullptr : c.otherGuid ? &other : &GUID_DEVINTERFACE_DISK;
    SetLastError(0);
    HDEVINFO set = SetupDiGetClassDevsW(guid, c.enumerator ? u"SCSI" : nullptr, nullptr, c.flags);
    if (!c.valid) {
        EXPECT_EQ(set, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        // A refused call gives INVALID_HANDLE_VALUE, so there is no set to destroy on this path.
        return;
    }
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    size_t items = 0;
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    // Counts by asking for index 0, 1, 2 and so on until the call fails; the count is then also
    // the first index refused. With three disks, index 3 fails and items stays at 3.
    while (SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, DWORD(items), &data))
        ++items;
    // Separates a normal end of the list from a failure for another reason, which would also stop
    // the loop and could pass for an empty set.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), TRUE);
}

// A query that is well formed but matches nothing still gives a valid set with 0 items, which must
// be destroyed like a full one. Only the null class and the unknown flag are refused outright. The
// row names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformSetupApiClassDevs,
    ::testing::Values(
        ClassDevsCase{"PresentDiskInterfaces", false, false, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE,
                      false, true, 0, 3},
        ClassDevsCase{"NotOnlyPresent", false, false, DIGCF_DEVICEINTERFACE, false, true, 0, 0},
        ClassDevsCase{"DevicesNotInterfaces", false, false, DIGCF_PRESENT, false, true, 0, 0},
        ClassDevsCase{"OtherClass", false, true, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, false, true,
                      0, 0},
        ClassDevsCase{"WithEnumerator", false, false, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, true,
                      true, 0, 0},
        ClassDevsCase{"NullClassWithoutAllClasses", true, false,
                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, false, false, ERROR_INVALID_PARAMETER,
                      0},
        ClassDevsCase{"UnknownFlag", false, false, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE | 0x100,
                      false, false, ERROR_INVALID_FLAGS, 0}),
    [](const ::testing::TestParamInfo<ClassDevsCase>& info) { return info.param.name; });

TEST_F(PlatformSetupApi, EnumChecksItsArguments) {
    HDEVINFO set = diskSet();
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    // Only the size is wrong here; the set, class and index would otherwise succeed.
    data.cbSize = sizeof(data) - 4;
    SetLastError(0);
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 0, &data), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // Restores a good record so that the next failures come from the null class, the null record
    // and the bad handle, not from the size.
    data = interfaceRecord();
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, nullptr, 0, &data), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 0, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(INVALID_HANDLE_VALUE, nullptr, &GUID_DEVINTERFACE_DISK, 0,
                                          &data),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetupDiDestroyDeviceInfoList(set);
    // A destroyed set is gone.
    EXPECT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 0, &data), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(PlatformSetupApi, DetailFollowsTheTwoCallContract) {
    HDEVINFO set = diskSet();
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    ASSERT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 1, &data), TRUE);

    // First call: no buffer, the size.
    DWORD required = 0;
    SetLastError(0);
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(required, detailSizeFor(kPath1));

    // The 16 extra bytes hold a marker value, so a write beyond the length passed to the call can
    // be seen.
    std::vector<BYTE> buffer(required + 16, 0xEE);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());

    // A cbSize other than the structure's own size is a wrong buffer, whatever its length.
    for (DWORD cb : {DWORD(0), DWORD(6), DWORD(required)}) {
        if (cb == sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        detail->cbSize = cb;
        SetLastError(0);
        EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr),
                  FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER) << cb;
    }

    // Too small by one byte: the size again, nothing written past the length given.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // Zeroed so that the check below proves this call wrote the size again; the second call then
    // uses that value.
    required = 0;
    SetLastError(0);
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, detailSizeFor(kPath1) - 1,
                                               &required, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(required, detailSizeFor(kPath1));

    // Second call with the size it asked for.
    SP_DEVINFO_DATA device = deviceRecord();
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &device),
              TRUE);
    EXPECT_EQ(std::u16string(detail->DevicePath), kPath1);
    EXPECT_NE(device.DevInst, 0u);
    // The first byte past the length given still holds the marker, so the path and its terminator
    // stayed within bounds.
    EXPECT_EQ(buffer[required], 0xEE);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, DetailRefusesBadRecords) {
    HDEVINFO set = diskSet();
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    ASSERT_EQ(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 0, &data), TRUE);
    DWORD required = 0;
    // A size given with no buffer.
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 100, &required, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // A buffer too short to hold its own cbSize.
    std::vector<BYTE> buffer(512);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // Two bytes cannot hold the four-byte cbSize, so this is a wrong buffer and not merely one
    // that is too small, even though the real memory behind it is larger.
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 2, &required, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // A device record with a wrong cbSize.
    SP_DEVINFO_DATA device = deviceRecord();
    // The detail buffer and its length are good here, so the device record alone causes the
    // refusal.
    device.cbSize = 4;
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 512, &required, &device), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // An interface record that came from no enumeration.
    SP_DEVICE_INTERFACE_DATA made = interfaceRecord();
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &made, nullptr, 0, &required, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, FriendlyNameIsUtf16LittleEndianWithTerminator) {
    HDEVINFO set = diskSet();
    SP_DEVINFO_DATA device = deviceOf(set, 0);
    DWORD type = 0, required = 0;
    SetLastError(0);
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, nullptr, 0,
                                                &required),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    const std::u16string name = u"KYT SATA Device";
    // 15 characters and a terminator at two bytes each: 32 bytes. Property sizes are counted in
    // bytes, not characters.
    EXPECT_EQ(required, (name.size() + 1) * 2);

    // 31 bytes, one short of the 32 needed. The marker in the first byte must survive, which shows
    // that a short buffer does not receive the start of the name.
    std::vector<BYTE> small(required - 1, 0xEE);
    required = 0;
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                                small.data(), DWORD(small.size()), &required),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(required, (name.size() + 1) * 2);
    EXPECT_EQ(small[0], 0xEE);

    std::vector<BYTE> buffer(4096, 0xEE);
    type = 0;
    ASSERT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                                buffer.data(), 4096, nullptr),
              TRUE);
    EXPECT_EQ(type, REG_SZ);
    // The characters are all ASCII, so each should appear as its own value in the low byte
    // followed by a zero high byte.
    for (size_t i = 0; i < name.size(); ++i) {
        EXPECT_EQ(buffer[2 * i], BYTE(name[i]));
        EXPECT_EQ(buffer[2 * i + 1], 0);
    }
    // For 15 characters the terminator is bytes 30 and 31, and byte 32 must still hold the marker
    // although the buffer has room for far more.
    EXPECT_EQ(buffer[2 * name.size()], 0);
    EXPECT_EQ(buffer[2 * name.size() + 1], 0);
    EXPECT_EQ(buffer[2 * name.size() + 2], 0xEE);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, NonAsciiNameKeepsItsHighBytes) {
    // The list must be replaced before the set is made, because a set keeps the entries it was
    // created with.
    backend.interfaces = {diskInterface(kPath0, u"\u20ACx")};
    HDEVINFO set = diskSet();
    SP_DEVINFO_DATA device = deviceOf(set, 0);
    BYTE buffer[16] = {};
    ASSERT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr, buffer,
                                                16, nullptr),
              TRUE);
    // U+20AC is stored low byte first as AC 20, then 'x' as 78 00, then the two-byte terminator:
    // six bytes in all.
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 6), (std::vector<BYTE>{0xAC, 0x20, 'x', 0, 0, 0}));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, MissingNameAndOtherPropertiesAreInvalidData) {
    HDEVINFO set = diskSet();
    BYTE buffer[256] = {};
    // Index 2 is the entry built without a friendly name.
    SP_DEVINFO_DATA noName = deviceOf(set, 2);
    SetLastError(0);
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &noName, SPDRP_FRIENDLYNAME, nullptr, buffer,
                                                256, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // This device does have a name, so the refusal that follows is about the property asked for
    // and not about the device.
    SP_DEVINFO_DATA named = deviceOf(set, 0);
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &named, 0 /* SPDRP_DEVICEDESC */, nullptr,
                                                buffer, 256, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // A copy of a working record with only its size spoiled, which gives a wrong-buffer error
    // where a null record gives a parameter error.
    SP_DEVINFO_DATA wrong = named;
    wrong.cbSize = 0;
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &wrong, SPDRP_FRIENDLYNAME, nullptr, buffer,
                                                256, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, nullptr, SPDRP_FRIENDLYNAME, nullptr, buffer,
                                                256, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, WalkOpensEachInterfacePathAsUtf8) {
    HDEVINFO set = diskSet();
    SP_DEVICE_INTERFACE_DATA data = interfaceRecord();
    // Enumeration itself ends the loop. Its last call also replaces any error left by the failed
    // opens, which is why the check after the loop can expect ERROR_NO_MORE_ITEMS.
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, i, &data);
         ++i) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        std::vector<BYTE> buffer(size);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        ASSERT_EQ(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr),
                  TRUE);
        // The backend refuses every open, so no handle is created and nothing needs closing. What
        // matters is the path it recorded on the way.
        EXPECT_EQ(CreateFileW(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(backend.opened.size(), 3u);
    // The log holds narrow strings in enumeration order. These paths are pure ASCII, so their
    // UTF-8 form has the same characters as the wide originals.
    EXPECT_EQ(
        backend.opened[0],
        "\\\\?\\scsi#disk&ven_kyt&prod_one#4&1&0&000000#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}");
    EXPECT_EQ(backend.opened[2], "\\\\?\\usbstor#disk#6&3#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}");
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(PlatformSetupApi, DestroyOnlyDestroysSetsAndOnlyOnce) {
    HDEVINFO set = diskSet();
    // A set counts as one open handle, which is what lets TearDown notice one that was never
    // destroyed.
    EXPECT_EQ(platform::openHandleCount(), baseline + 1);
    // A set is not a kernel handle.
    SetLastError(0);
    EXPECT_EQ(CloseHandle(set), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The reverse mix-up: a real event handle passed to the set's destroy call. The refusal must
    // leave the event open, so it is closed separately.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(event), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    // Success here also shows that the refused CloseHandle above left the set intact.
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), TRUE);
    SetLastError(0);
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetupDiDestroyDeviceInfoList(INVALID_HANDLE_VALUE), FALSE);
}

} // namespace
