// What the machine's-own-drives back end reads from sysfs: which physical
// drive is which disk, where the root file system lies, the storage queries
// and the friendly names of the disk interfaces.
#include "test_linux_fixture.h"

using namespace linuxtest;

namespace {

// Checks what the back end makes of a made-up sysfs, dev and proc tree: drive numbers, the disk
// behind the system volume, storage and geometry queries, friendly names and the drive map. A test
// lays out disks, partitions, layers and the root mount in tree, then asks through Windows-style
// calls or the back end itself. The order matters, because the first listing gives out drive
// numbers that hold for the rest of the test, so disks added later are numbered after it. The fake
// records which disk nodes get opened, which lets tests show that some answers need no open at
// all.
DiskLayout layout(const std::string& hostPath, const std::string& vendor, const std::string& model,
                  const std::string& name = "sda") {
    DiskLayout d;
    d.name = name;
    d.hostPath = hostPath;
    d.vendor = vendor;
    d.model = model;
    return d;
}

// Adds helpers that ask by drive number, by system volume and by storage property, so the tests
// below can state layouts and expected answers only.
class LinuxSysfs : public LinuxTest {
protected:
    // The disk node PHYSICALDRIVEn opens, or "" when it does not open.
    std::string nodeOf(int n) {
        // An open that succeeds without touching a disk node must yield an empty name too; without
        // this count, the node of an earlier open would be reported.
        const size_t before = fake.opens.size();
        HANDLE h = open(drivePath(n));
        if (h == INVALID_HANDLE_VALUE || fake.opens.size() == before)
            return "";
        return fs::path(fake.opens.back().path).filename().string();
    }

    // Opens drives 0 to count - 1 in order. Asking for one more than there are disks puts an empty
    // name at the end and leaves that failure in lastOpenError.
    std::vector<std::string> nodes(int count) {
        std::vector<std::string> v;
        for (int n = 0; n < count; ++n)
            v.push_back(nodeOf(n));
        return v;
    }

    // The system volume's device number, as DeterminePrimaryDrive asks for it.
    bool volumeNumber(STORAGE_DEVICE_NUMBER& number) {
        // False means that the volume did not open or that the request failed. Tests that need the
        // error code open the volume themselves.
        HANDLE h = open("\\\\.\\C:", GENERIC_READ);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        return control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number).ok;
    }

    Answer property(HANDLE h, STORAGE_PROPERTY_ID id, void* out, DWORD outSize) {
        STORAGE_PROPERTY_QUERY q{};
        q.PropertyId = id;
        q.QueryType = PropertyStandardQuery;
        return control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, out, outSize);
    }

    // Two SATA disks whose first partitions form md0, with dm-0 over it.
    void rootOnDmOverMd() {
        // The root resolves downwards in steps: 253:0 is dm-0, which lies on md0, which lies on
        // sda1 and sdb1, which belong to sda and sdb.
        addSataDisk("sda", 1);
        addSataDisk("sdb", 2);
        tree.addPartition("sda", 1, "8:1");
        tree.addPartition("sdb", 1, "8:17");
        tree.addLayer("md0", "9:0", {"sda1", "sdb1"});
        tree.addLayer("dm-0", "253:0", {"md0"});
        tree.setRootMount("253:0", "/dev/mapper/root", "ext4");
    }
};

// ---------------------------------------------------------------------------
// Drive numbers.

TEST_F(LinuxSysfs, DrivesAreTheSdDisksInKernelOrder) {
    // Laid out out of order, with other block devices among them.
    addSataDisk("sdb", 2);
    // Sorting names as plain text would put sdaa between sda and sdb. The expected order has
    // shorter names first, so sdaa follows sdz.
    addSataDisk("sdaa", 3);
    addSataDisk("sda", 1);
    addSataDisk("sdz", 4);
    tree.addOtherBlock("vda", "pci0000:00/0000:00:05.0/virtio3", "254:0");
    tree.addOtherBlock("nvme0n1", "pci0000:00/0000:00:06.0/nvme/nvme0", "259:0");
    tree.addOtherBlock("sr0", "pci0000:00/0000:00:1f.2/ata5/host4/target4:0:0/4:0:0:0", "11:0");
    tree.addOtherBlock("loop0", "virtual", "7:0");
    tree.addLayer("dm-0", "253:0", {"sda"});
    EXPECT_EQ(nodes(5), (std::vector<std::string>{"sda", "sdb", "sdz", "sdaa", ""}));
    // Left by the open of drive 4, the last that nodes tried; only four of the block devices are
    // sd disks.
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(LinuxSysfs, PartitionsAreNoDrives) {
    addSataDisk("sda", 1);
    tree.addPartition("sda", 1, "8:1");
    tree.addPartition("sda", 2, "8:2");
    // Even listed beside the disks, a name with a number is not a whole disk.
    fs::create_directory_symlink(fs::relative(tree.root() / "sys" / "class" / "block" / "sda1",
                                              tree.root() / "sys" / "block"),
                                 tree.root() / "sys" / "block" / "sda1");
    // Asking for two drives shows that sda1 did not become drive 1, although the link lists it
    // beside sda.
    EXPECT_EQ(nodes(2), (std::vector<std::string>{"sda", ""}));
}

TEST_F(LinuxSysfs, NumbersStayWithTheirDisksForTheRun) {
    addSataDisk("sdb", 2);
    // This open makes the first listing and fixes sdb as drive 0; the numbers below depend on it.
    EXPECT_EQ(nodeOf(0), "sdb");
    // A disk that appears later takes the next number, even if its name sorts first.
    addSataDisk("sda", 1);
    addSataDisk("sdc", 3);
    // Both new disks appear in the same later listing, so they are sorted among themselves and
    // follow sdb.
    EXPECT_EQ(nodes(3), (std::vector<std::string>{"sdb", "sda", "sdc"}));
    // A disk that went away leaves its number empty.
    tree.removeDisk("sda");
    EXPECT_EQ(nodes(3), (std::vector<std::string>{"sdb", "", "sdc"}));
    // The last drive nodes opened was number 2, which is present, so the error is clear again. The
    // gone drive is opened once more on its own to see its error.
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(open(drivePath(1)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The disks are added as c, a, b and numbered a, b, c: sorting at the first listing decides, not
// the order in which they were added.
TEST_F(LinuxSysfs, FirstListingDecidesWhenAllArePresent) {
    addSataDisk("sdc", 3);
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    EXPECT_EQ(nodes(3), (std::vector<std::string>{"sda", "sdb", "sdc"}));
}

TEST_F(LinuxSysfs, PathsAreReadAsWindowsReadsThem) {
    addSataDisk("sda", 1);
    backend();
    EXPECT_NE(open("\\\\.\\physicaldrive0"), INVALID_HANDLE_VALUE);
    // Refused are a leading zero, a missing number, trailing text, a drive letter other than the
    // system's, a Linux node path and the number 1000. All report a missing file.
    for (const char* path :
         {"\\\\.\\PHYSICALDRIVE00", "\\\\.\\PHYSICALDRIVE", "\\\\.\\PHYSICALDRIVE0x",
          "\\\\.\\D:", "/dev/sda", "\\\\.\\PHYSICALDRIVE1000"}) {
        EXPECT_EQ(open(path), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;
    }
    // The one open is the lower-case path above; none of the refused paths got as far as a node.
    EXPECT_EQ(fake.opens.size(), 1u);
}

// ---------------------------------------------------------------------------
// The system volume.

TEST_F(LinuxSysfs, RootOnAPartitionNamesItsDiskAndPartition) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    tree.addPartition("sdb", 1, "8:17");
    tree.addPartition("sdb", 2, "8:18");
    // The device number 8:18 matches sdb2, so the answer is drive 1, partition 2.
    tree.setRootMount("8:18", "/dev/sdb2", "ext4");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceType, FILE_DEVICE_DISK);
    EXPECT_EQ(n.DeviceNumber, 1u);
    EXPECT_EQ(n.PartitionNumber, 2u);
    // The volume's number is worked out from the tree alone, without opening a disk node.
    EXPECT_TRUE(fake.opens.empty());
}

TEST_F(LinuxSysfs, RootOnAWholeDisk) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    // Written out instead of using addSataDisk because the root mount below is matched by device
    // number, and 8:32 must belong to this disk.
    tree.addDisk([] {
        DiskLayout d;
        d.name = "sdc";
        d.hostPath = sataPath(3);
        d.majorMinor = "8:32";
        return d;
    }());
    tree.setRootMount("8:32", "/dev/sdc", "xfs");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceNumber, 2u);
    // Partition 0 stands for the whole disk.
    EXPECT_EQ(n.PartitionNumber, 0u);
}

TEST_F(LinuxSysfs, RootOnDmOverMdOverTwoDisksIsTheFirstOfThem) {
    addSataDisk("sdc", 3);
    // Lists the drives while sdc is the only one, which gives it number 0. Without this call the
    // three disks would be numbered together and sda would be drive 0.
    backend().driveMap(); // sdc is drive 0, and not beneath the root
    rootOnDmOverMd();
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    // sda and sdb (drives 1 and 2) both hold it; the lower number answers.
    EXPECT_EQ(n.DeviceNumber, 1u);
    // With layers in between, no single partition holds the root, so the number stays 0.
    EXPECT_EQ(n.PartitionNumber, 0u);
}

TEST_F(LinuxSysfs, RootOnLvmOverAPartition) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    tree.addPartition("sdb", 3, "8:19");
    // One layer over one partition: 253:1 is dm-1, beneath it sdb3, and that belongs to sdb, drive
    // 1.
    tree.addLayer("dm-1", "253:1", {"sdb3"});
    tree.setRootMount("253:1", "/dev/mapper/vg0-root", "ext4");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceNumber, 1u);
}

TEST_F(LinuxSysfs, RootOnDmCryptOverLvmOverPartitionsOfTwoDisks) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    addSataDisk("sdc", 3);
    tree.addPartition("sdc", 1, "8:33");
    tree.addPartition("sdb", 1, "8:17");
    tree.addLayer("dm-0", "253:0", {"sdc1", "sdb1"}); // LVM across two disks
    tree.addLayer("dm-1", "253:1", {"dm-0"});         // dm-crypt on top
    tree.setRootMount("253:1", "/dev/mapper/luks-root", "ext4");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    // The layer names sdc1 before sdb1, yet sdb answers: the lowest drive number counts, not the
    // order of the members. Two layers have to be followed to get there.
    EXPECT_EQ(n.DeviceNumber, 1u);
}

TEST_F(LinuxSysfs, RootWithAnAnonymousDeviceIsFoundByItsSource) {
    // btrfs reports a device number of its own; the mount names the node.
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    tree.addPartition("sdb", 3, "8:19");
    // No block device in the tree has the number 0:35, so the source /dev/sdb3 is what leads to
    // the disk and partition.
    tree.setRootMount("0:35", "/dev/sdb3", "btrfs");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceNumber, 1u);
    EXPECT_EQ(n.PartitionNumber, 3u);
}

TEST_F(LinuxSysfs, RootSourceThroughAMapperLink) {
    rootOnDmOverMd();
    // Replaces the mount set by rootOnDmOverMd with one whose device number matches nothing, so
    // only the source path is left to follow.
    tree.setRootMount("0:40", "/dev/mapper/root", "btrfs");
    // The target is relative to the directory of the link: from dev/mapper it leads to dev/dm-0,
    // and from there through md0 to sda and sdb.
    tree.addDevLink("mapper/root", "../dm-0");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceNumber, 0u);
}

TEST_F(LinuxSysfs, RootOnNoListedDriveOpensNoVolume) {
    addSataDisk("sda", 1);
    tree.addOtherBlock("vda", "pci0000:00/0000:00:05.0/virtio3", "254:0");
    tree.setRootMount("254:0", "/dev/vda", "ext4");
    // vda is a real block device but has no drive number. The open must fail; falling back to
    // drive 0 would name sda as the system disk.
    EXPECT_EQ(open("\\\\.\\C:", GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(LinuxSysfs, RootOnAnOverlayOpensNoVolume) {
    addSataDisk("sda", 1);
    // Neither the number 0:31 nor the source word overlay leads to a block device, so there is no
    // disk to name.
    tree.setRootMount("0:31", "overlay", "overlay");
    EXPECT_EQ(open("\\\\.\\C:", GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(LinuxSysfs, LaterRootMountWins) {
    DiskLayout first = layout(sataPath(1), "ATA", "ONE", "sda");
    first.majorMinor = "8:0";
    DiskLayout second = layout(sataPath(2), "ATA", "TWO", "sdb");
    second.majorMinor = "8:16";
    tree.addDisk(first);
    tree.addDisk(second);
    // Written by hand because the case needs two mounts on the root directory. The second has the
    // first as its parent and covers it, so sdb, drive 1, is the root in use.
    FakeTree::write(tree.root() / "proc" / "self" / "mountinfo",
                    "1 0 8:0 / / rw - ext4 /dev/sda rw\n"
                    "2 1 8:16 / / rw - ext4 /dev/sdb rw\n");
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(volumeNumber(n));
    EXPECT_EQ(n.DeviceNumber, 1u);
}

TEST_F(LinuxSysfs, VolumeAnswersOnlyItsDeviceNumber) {
    addSataDisk("sda", 1);
    tree.addPartition("sda", 1, "8:1");
    tree.setRootMount("8:1", "/dev/sda1", "ext4");
    // The drive letter is accepted in lower case too.
    HANDLE h = open("\\\\.\\c:", GENERIC_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DISK_GEOMETRY_EX g{};
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &g, sizeof g).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    STORAGE_DEVICE_NUMBER n{};
    // The structure has three 4-byte fields, 12 bytes in all, so 8 are too few. This is refused
    // for its size, while the geometry request above is not served on a volume at all.
    EXPECT_EQ(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, 8).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(LinuxSysfs, SystemDriveReadsC) {
    backend();
    char value[50] = {};
    // The result counts the characters without the terminating zero. The variable's name is
    // matched without regard to case, as the lower-case query below shows.
    EXPECT_EQ(GetEnvironmentVariableA("SystemDrive", value, sizeof value), 2u);
    EXPECT_STREQ(value, "C:");
    EXPECT_EQ(GetEnvironmentVariableA("systemdrive", value, sizeof value), 2u);
}

// ---------------------------------------------------------------------------
// Storage queries and friendly names, by how the disk is attached.

struct BusCase {
    const char* name;
    DiskLayout disk;
    // False only for the USB bridge, where the miniport query must fail with
    // ERROR_INVALID_FUNCTION.
    bool miniportAnswers;
    BYTE busType;
    // The name the disk's interface must report, as UTF-16 text.
    const char16_t* friendlyName;
};

// Padding blanks are dropped from vendor and model before they are joined. On a libata port the
// vendor is left out and the name ends in ATA Device; behind the SAS adapter the same vendor ATA
// stays in front. A blank vendor must leave no blank at the start of the name.
const BusCase kBuses[] = {
    {"Libata", layout(sataPath(1), "ATA     ", "KYT SATA SSD 256"), true, BusTypeSata,
     u"KYT SATA SSD 256 ATA Device"},
    // A SATA disk behind a SAS adapter is translated by the adapter.
    {"SataBehindSas", layout(sasPath(2), "ATA     ", "KYT SSD 1T      "), true, BusTypeSas,
     u"ATA KYT SSD 1T SCSI Disk Device"},
    {"Sas", layout(sasPath(0), "KYTTECH ", "SAS DRIVE 800"), true, BusTypeSas,
     u"KYTTECH SAS DRIVE 800 SCSI Disk Device"},
    {"VirtioScsi", layout(scsiPath(0), "QEMU    ", "QEMU HARDDISK   "), true, BusTypeScsi,
     u"QEMU QEMU HARDDISK SCSI Disk Device"},
    {"UsbBridge", layout(usbPath(), "KYT     ", "Portable SSD"), false, BusTypeUsb,
     u"KYT Portable SSD USB Device"},
    {"NoVendor", layout(scsiPath(1), "        ", "BARE DISK"), true, BusTypeScsi,
     u"BARE DISK SCSI Disk Device"},
};

class LinuxSysfsBuses : public LinuxSysfs, public ::testing::WithParamInterface<BusCase> {};

TEST_P(LinuxSysfsBuses, AnswerAsWindowsWouldForThatPort) {
    const BusCase& c = GetParam();
    tree.addDisk(c.disk);
    HANDLE h = openDrive(0);

    STORAGE_MINIPORT_DESCRIPTOR m{};
    const Answer miniport = property(h, StorageMiniportProperty, &m, sizeof m);
    // The result is converted to bool so that it compares with the table's bool whatever nonzero
    // value means success.
    EXPECT_EQ(bool(miniport.ok), c.miniportAnswers);
    if (c.miniportAnswers) {
        EXPECT_EQ(m.Portdriver, StoragePortCodeSetStorport);
        EXPECT_EQ(miniport.returned, 16u);
    } else {
        EXPECT_EQ(miniport.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    }

    BYTE adapter[64] = {};
    const Answer a = property(h, StorageAdapterProperty, adapter, sizeof adapter);
    ASSERT_TRUE(a.ok);
    // The buffer is larger than needed on purpose: the returned size is that of the descriptor,
    // 32, and not the 64 offered.
    EXPECT_EQ(a.returned, 32u);
    // Picks the field out of the raw bytes by its offset, without treating the byte array as a
    // structure.
    EXPECT_EQ(adapter[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)], c.busType);

    const std::vector<platform::DiskInterface> list = backend().diskInterfaces();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].hasFriendlyName);
    EXPECT_EQ(list[0].friendlyName, std::u16string(c.friendlyName));
}

INSTANTIATE_TEST_SUITE_P(Attachments, LinuxSysfsBuses, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return std::string(info.param.name); });

// A libata disk's name carries the whole IDENTIFY model where the kernel
// offers the ATA Information page; sysfs's model is INQUIRY's 16 bytes.
struct VpdNameCase {
    const char* name;
    std::string hostPath;
    // Left empty, the disk offers no such page.
    Bytes page;
    const char16_t* friendlyName;
};

// Takes the page by value and shortens the copy. It makes the ShortPage entry, whose 571 bytes
// must be too few for the page to be used.
Bytes cutPage(Bytes page, size_t bytes) {
    page.resize(bytes);
    return page;
}

// The long model is used only from a complete page with the right page code, for a disk on a
// libata port, with a model that is not blank. Otherwise the name falls back to the shorter sysfs
// model. A tab or another control byte inside the model turns into a blank.
const VpdNameCase kVpdNames[] = {
    {"WholeModel", sataPath(1), ataInformationPage("KYT TAVO SSD 240GB"),
     u"KYT TAVO SSD 240GB ATA Device"},
    {"FortyCharacters", sataPath(1), ataInformationPage("KYT TAVO SSD 240GB WITH A VERY LONG NAME"),
     u"KYT TAVO SSD 240GB WITH A VERY LONG NAME ATA Device"},
    {"NoPage", sataPath(1), {}, u"KYT TAVO SSD 24 ATA Device"},
    {"ShortPage", sataPath(1), cutPage(ataInformationPage("KYT TAVO SSD 240GB"), 571),
     u"KYT TAVO SSD 24 ATA Device"},
    {"OtherPage", sataPath(1), ataInformationPage("KYT TAVO SSD 240GB", 0x83),
     u"KYT TAVO SSD 24 ATA Device"},
    {"PacketDevice", sataPath(1), ataInformationPage("KYT TAVO SSD 240GB", 0x89, 0xA1),
     u"KYT TAVO SSD 24 ATA Device"},
    {"BlankModel", sataPath(1), ataInformationPage(""), u"KYT TAVO SSD 24 ATA Device"},
    {"ControlBytesBecomeBlanks", sataPath(1), ataInformationPage("KYT\tTAVO\x01SSD"),
     u"KYT TAVO SSD ATA Device"},
    // Behind a SAS adapter Windows names the disk from INQUIRY too.
    {"SataBehindSas", sasPath(2), ataInformationPage("KYT TAVO SSD 240GB"),
     u"ATA KYT TAVO SSD 24 SCSI Disk Device"},
};

class LinuxSysfsVpdNames : public LinuxSysfs, public ::testing::WithParamInterface<VpdNameCase> {};

TEST_P(LinuxSysfsVpdNames, NameTheDiskByItsIdentifyModel) {
    const VpdNameCase& c = GetParam();
    // The sysfs model ends in 24 and a blank where the page says 240GB, so the resulting name
    // shows which of the two was used.
    DiskLayout d = layout(c.hostPath, "ATA     ", "KYT TAVO SSD 24 ");
    d.vpdPage89 = c.page;
    tree.addDisk(d);
    const std::vector<platform::DiskInterface> list = backend().diskInterfaces();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].friendlyName, std::u16string(c.friendlyName));
}

INSTANTIATE_TEST_SUITE_P(Pages, LinuxSysfsVpdNames, ::testing::ValuesIn(kVpdNames),
                         [](const auto& info) { return std::string(info.param.name); });

// A PATA port (QEMU's PIIX IDE under ata_piix reports no SATA speed) is an
// ATA bus, as Windows reports a disk on an IDE channel.
struct LinkCase {
    const char* name;
    const char* speed; // nullptr: sysfs shows no link
    BYTE busType;
    // The bus as the drive map spells it.
    const char* busName;
};

// Only a link that is present and reads <unknown> makes the disk ATA. A missing link is no
// evidence of that, and the disk stays SATA.
const LinkCase kLinks[] = {
    {"SataLink", "1.5 Gbps", BusTypeSata, "SATA"},
    {"PataLink", "<unknown>", BusTypeAta, "ATA"},
    {"NoLinkShown", nullptr, BusTypeSata, "SATA"},
};

class LinuxSysfsLinks : public LinuxSysfs, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinuxSysfsLinks, TellSataFromPata) {
    const LinkCase& c = GetParam();
    addSataDisk("sda", 3, "KYT TAVO SSD 24");
    // With a null speed nothing is written for port 3, so sysfs shows no link there.
    if (c.speed)
        tree.setAtaLinkSpeed(3, c.speed);
    // Another port's link says nothing about this disk.
    tree.setAtaLinkSpeed(1,
                         c.speed && std::string(c.speed) == "<unknown>" ? "3.0 Gbps" : "<unknown>");
    HANDLE h = openDrive(0);
    BYTE adapter[64] = {};
    ASSERT_TRUE(property(h, StorageAdapterProperty, adapter, sizeof adapter).ok);
    EXPECT_EQ(adapter[offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType)], c.busType);
    STORAGE_MINIPORT_DESCRIPTOR m{};
    ASSERT_TRUE(property(h, StorageMiniportProperty, &m, sizeof m).ok);
    EXPECT_EQ(m.Portdriver, StoragePortCodeSetStorport);
    const std::vector<platform::DiskInterface> list = backend().diskInterfaces();
    ASSERT_EQ(list.size(), 1u);
    // The friendly name is the same for both bus types; only the descriptor and the drive map tell
    // them apart.
    EXPECT_EQ(list[0].friendlyName, u"KYT TAVO SSD 24 ATA Device");
    const std::vector<std::string> map = backend().driveMap();
    ASSERT_FALSE(map.empty());
    // The line gives the Windows path, the node, the bus and the friendly name, in that order.
    EXPECT_EQ(map[0], "\\\\.\\PHYSICALDRIVE0 = " + (tree.root() / "dev" / "sda").string() + ": " +
                          c.busName + ", KYT TAVO SSD 24 ATA Device");
}

INSTANTIATE_TEST_SUITE_P(Ports, LinuxSysfsLinks, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxSysfs, AdapterCarriesTheQueueLimit) {
    DiskLayout d = layout(sataPath(1), "ATA", "X");
    d.maxHwSectorsKb = "1280";
    tree.addDisk(d);
    HANDLE h = openDrive(0);
    STORAGE_ADAPTER_DESCRIPTOR a{};
    ASSERT_TRUE(property(h, StorageAdapterProperty, &a, sizeof a).ok);
    // The sysfs limit is in units of 1024 bytes: 1280 becomes 1310720 bytes.
    EXPECT_EQ(a.MaximumTransferLength, 1280u * 1024u);
    EXPECT_EQ(a.Size, 32u);
}

TEST_F(LinuxSysfs, HugeQueueLimitIsKeptInRange) {
    DiskLayout d = layout(sataPath(1), "ATA", "X");
    // Multiplied by 1024 this no longer fits in 32 bits. Cut to its low bits it would read
    // FFFFFC00h, so the expected FFFFFFFFh shows that the value is held at the maximum and not
    // wrapped.
    d.maxHwSectorsKb = "2147483647";
    tree.addDisk(d);
    HANDLE h = openDrive(0);
    STORAGE_ADAPTER_DESCRIPTOR a{};
    ASSERT_TRUE(property(h, StorageAdapterProperty, &a, sizeof a).ok);
    EXPECT_EQ(a.MaximumTransferLength, 0xFFFFFFFFu);
}

TEST_F(LinuxSysfs, PropertyQueriesCheckTheirBuffers) {
    addSataDisk("sda", 1);
    HANDLE h = openDrive(0);
    STORAGE_PROPERTY_QUERY q{};
    q.PropertyId = StorageAdapterProperty;
    BYTE out[64] = {};
    // Eight bytes cover the property and the query type but not the whole structure. Short input
    // gets another error than short output.
    EXPECT_EQ(control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, 8, out, sizeof out).error, 24u);
    // Seven bytes cannot hold the two 4-byte fields, version and size, that start every
    // descriptor. With eight, the next call succeeds.
    EXPECT_EQ(control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, out, 7).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The header alone tells the full size.
    const Answer cut = control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, out, 8);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.returned, 8u);
    // Size tells the full 32 bytes although only 8 were returned, so a caller can ask again with
    // enough room.
    EXPECT_EQ(reinterpret_cast<STORAGE_ADAPTER_DESCRIPTOR*>(out)->Size, 32u);
    q.PropertyId = StorageDeviceProperty;
    EXPECT_EQ(control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, out, sizeof out).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    q.PropertyId = StorageMiniportProperty;
    // No query type the request knows. The property itself is one that is served, so the refusal
    // comes from the type.
    q.QueryType = static_cast<STORAGE_QUERY_TYPE>(7);
    EXPECT_EQ(control(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, out, sizeof out).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(LinuxSysfs, DeviceNumberIsTheDriveNumber) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    // Opens the second drive, since a number of 0 could also be a field that was left unset.
    HANDLE h = openDrive(1);
    STORAGE_DEVICE_NUMBER n{};
    ASSERT_TRUE(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof n).ok);
    EXPECT_EQ(n.DeviceType, FILE_DEVICE_DISK);
    EXPECT_EQ(n.DeviceNumber, 1u);
    EXPECT_EQ(n.PartitionNumber, 0u);
}

TEST_F(LinuxSysfs, GeometryComesFromTheBlockSize) {
    addSataDisk("sda", 1);
    // One cylinder is 255 * 63 * 512 = 8225280 bytes, and this size holds 60801 of them and a
    // remainder.
    fake.sizeBytes = 500107862016ull;
    HANDLE h = openDrive(0);
    DISK_GEOMETRY_EX ex{};
    const Answer a = control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &ex, sizeof ex);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 32u);
    // DiskSize is exact, while the cylinder count is rounded down: 60801 cylinders make
    // 500105249280 bytes, 2612736 less than the disk has.
    EXPECT_EQ(uint64_t(ex.DiskSize.QuadPart), 500107862016ull);
    EXPECT_EQ(ex.Geometry.BytesPerSector, 512u);
    EXPECT_EQ(ex.Geometry.SectorsPerTrack, 63u);
    EXPECT_EQ(ex.Geometry.TracksPerCylinder, 255u);
    EXPECT_EQ(ex.Geometry.MediaType, FixedMedia);
    DISK_GEOMETRY g{};
    ASSERT_TRUE(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g).ok);
    EXPECT_EQ(g.Cylinders.QuadPart, 60801);
    EXPECT_EQ(g.Cylinders.QuadPart * 255 * 63 * 512, 500105249280ll);
}

TEST_F(LinuxSysfs, GeometryOfALargeSectorRemovableDisk) {
    DiskLayout d = layout(usbPath(), "KYT", "Stick");
    d.logicalBlock = "4096";
    d.removable = true;
    tree.addDisk(d);
    // Ten whole cylinders of 4096-byte sectors and one sector more, so the count must round down
    // to 10. Had 512-byte sectors been assumed, it would come out at 80.
    fake.sizeBytes = 4096ull * 63 * 255 * 10 + 4096;
    HANDLE h = openDrive(0);
    DISK_GEOMETRY g{};
    ASSERT_TRUE(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g).ok);
    EXPECT_EQ(g.BytesPerSector, 4096u);
    EXPECT_EQ(g.Cylinders.QuadPart, 10);
    EXPECT_EQ(g.MediaType, RemovableMedia);
}

TEST_F(LinuxSysfs, FailedSizeQueryFailsBothGeometries) {
    addSataDisk("sda", 1);
    fake.sizeErrno = EIO;
    HANDLE h = openDrive(0);
    DISK_GEOMETRY_EX ex{};
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &ex, sizeof ex).error,
              static_cast<DWORD>(ERROR_IO_DEVICE));
    DISK_GEOMETRY g{};
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g).error,
              static_cast<DWORD>(ERROR_IO_DEVICE));
    // The size query is still set to fail, yet the error is about the buffer: its length is
    // checked before the disk is asked for its size.
    EXPECT_EQ(control(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, 20).error,
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(LinuxSysfs, OtherRequestsAreNotServed) {
    addSataDisk("sda", 1);
    HANDLE h = openDrive(0);
    BYTE out[64] = {};
    EXPECT_EQ(control(h, IOCTL_SCSI_PASS_THROUGH_DIRECT, out, sizeof out, out, sizeof out).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(control(h, 0x12345678, nullptr, 0, out, sizeof out).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // The refused pass-through must not have reached the drive in another form.
    EXPECT_TRUE(fake.sgCalls.empty());
}

// ---------------------------------------------------------------------------
// Disk interfaces, through SetupAPI as the transport check walks them.

TEST_F(LinuxSysfs, InterfacesListTheDrivesWithTheirNumbersAndNames) {
    addSataDisk("sdb", 2, "SECOND DISK");
    addSataDisk("sda", 1, "FIRST DISK");
    tree.addDisk(layout(scsiPath(3), "KYT", "SCSI ONE", "sdc"));
    backend();

    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<std::pair<DWORD, std::u16string>> seen;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // Enumeration goes by index until the call returns false at the end of the list.
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, i, &data);
         ++i) {
        DWORD size = 0;
        // Passed no buffer, so this call only fetches the size needed. Its result is not tested,
        // because it is expected to fail.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        // DWORD elements give the alignment the structure needs. The division rounds down and the
        // 2 added make up for it: 74 bytes give 18 + 2 = 20 elements, or 80 bytes.
        std::vector<DWORD> buffer(size / sizeof(DWORD) + 2, 0);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        // This field takes the size of the fixed structure and not of the buffer; the buffer's
        // size goes in as an argument of the call.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, &info));
        HANDLE h = CreateFileW(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        STORAGE_DEVICE_NUMBER n{};
        EXPECT_TRUE(control(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof n).ok);
        CloseHandle(h);
        BYTE name[4096] = {};
        ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr, name,
                                                      sizeof name, nullptr));
        std::u16string text;
        // Puts the UTF-16 text together from byte pairs, low byte first, up to a pair of zeros.
        // The buffer starts out zeroed.
        for (size_t k = 0; name[2 * k] || name[2 * k + 1]; ++k)
            text += static_cast<char16_t>(name[2 * k] | (name[2 * k + 1] << 8));
        seen.emplace_back(n.DeviceNumber, text);
    }
    SetupDiDestroyDeviceInfoList(set);
    const std::vector<std::pair<DWORD, std::u16string>> expected = {
        {0, u"FIRST DISK ATA Device"},
        {1, u"SECOND DISK ATA Device"},
        {2, u"KYT SCSI ONE SCSI Disk Device"}};
    // The set lists the interfaces by drive number, so FIRST DISK comes first although it was
    // added second.
    EXPECT_EQ(seen, expected);
    // Walking the interfaces opens no disk node.
    EXPECT_TRUE(fake.opens.empty());
}

TEST_F(LinuxSysfs, InterfaceOfAGoneDiskDoesNotOpen) {
    addSataDisk("sda", 1);
    const std::vector<platform::DiskInterface> list = backend().diskInterfaces();
    ASSERT_EQ(list.size(), 1u);
    tree.removeDisk("sda");
    // Uses the path from the earlier listing, as a caller would that took the list before the disk
    // went away.
    EXPECT_EQ(CreateFileW(list[0].devicePath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A gone disk drops out of the interface list, while the drive map goes on showing its number.
    EXPECT_TRUE(backend().diskInterfaces().empty());
}

TEST_F(LinuxSysfs, InterfaceAnswersNoPassThrough) {
    addSataDisk("sda", 1);
    const std::vector<platform::DiskInterface> list = backend().diskInterfaces();
    ASSERT_EQ(list.size(), 1u);
    HANDLE h = CreateFileW(list[0].devicePath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Opened directly with CreateFileW and not through the fixture's open, so the handle is
    // entered in the fixture's list by hand.
    handles.push_back(h);
    BYTE frame[552] = {};
    // The sizes fit a 40-byte header with 512 bytes of data behind it. The refusal is about the
    // kind of handle, as the storage query below is answered on the same one.
    EXPECT_EQ(control(h, IOCTL_ATA_PASS_THROUGH, frame, 40, frame, 552).error,
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    STORAGE_MINIPORT_DESCRIPTOR m{};
    EXPECT_TRUE(property(h, StorageMiniportProperty, &m, sizeof m).ok);
    EXPECT_TRUE(fake.sgCalls.empty());
}

// ---------------------------------------------------------------------------
// The drive map the scan writes into the device log.

TEST_F(LinuxSysfs, DriveMapNamesEveryDriveAndTheSystemVolume) {
    rootOnDmOverMd();
    tree.addDisk(layout(usbPath(), "KYT", "Portable", "sdc"));
    const std::vector<std::string> lines = platform::linuxDriveMap();
    EXPECT_TRUE(lines.empty()); // no back end of this kind installed yet
    backend();
    const std::string dev = (tree.root() / "dev").string();
    const std::vector<std::string> expected = {
        "\\\\.\\PHYSICALDRIVE0 = " + dev + "/sda: SATA, KYT SIM SSD ATA Device",
        "\\\\.\\PHYSICALDRIVE1 = " + dev + "/sdb: SATA, KYT SIM SSD ATA Device",
        "\\\\.\\PHYSICALDRIVE2 = " + dev + "/sdc: USB, KYT Portable USB Device",
        "\\\\.\\C: (the root file system, dm-0) lies on \\\\.\\PHYSICALDRIVE0",
    };
    // Read through the free function, which now finds the installed back end. The root lies on
    // drives 0 and 1 and the map names the lower one.
    EXPECT_EQ(platform::linuxDriveMap(), expected);
}

TEST_F(LinuxSysfs, DriveMapSaysWhenThereIsNothing) {
    tree.addOtherBlock("vda", "pci0000:00/0000:00:05.0/virtio3", "254:0");
    tree.setRootMount("254:0", "/dev/vda", "ext4");
    const std::vector<std::string> expected = {
        "No SATA or SCSI disk (sd*) is listed under " + (tree.root() / "sys" / "block").string(),
        "\\\\.\\C: (the root file system, vda) lies on no listed drive (vda)",
    };
    // Even without a drive the map is not empty: it says where it looked and what the root lies
    // on.
    EXPECT_EQ(backend().driveMap(), expected);
}

TEST_F(LinuxSysfs, DriveMapKeepsAGoneDrivesNumber) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    // This first listing gives sda and sdb their numbers; a disk removed before it would never
    // have had one.
    backend().driveMap();
    tree.removeDisk("sda");
    const std::vector<std::string> lines = backend().driveMap();
    // One line for each of the two numbers given out, present or not, and one for the system
    // volume.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\\\\.\\PHYSICALDRIVE0 = " + (tree.root() / "dev" / "sda").string() +
                            ": no longer present");
    // No root mount was set in this test, so the volume line has no device to name.
    EXPECT_EQ(lines[2], "\\\\.\\C: (the root file system) is on no block device");
}

} // namespace
