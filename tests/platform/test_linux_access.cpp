// Opening the machine's own drives: the rights raw access needs, how nodes
// are opened and closed, that nothing is opened unasked, the connection
// state, and the choice of this back end when RUVADUR_DRIVES is unset.
#include "test_linux_fixture.h"

#include <cstdlib>

using namespace linuxtest;

namespace {

// Runs the Linux back end against a made-up file tree and a fake system that records opens, closes
// and ioctls. A test first shapes the tree (disks, capabilities, interfaces, routes) and the errno
// each open mode shall give, then acts through the fixture or the Windows calls, and last compares
// the result with the fake's records. The parameterised suites run one body over a table of cases.
// The selection tests at the end work without the fixture, on the process-wide back end.
constexpr char kNoRawIo[] = "0000000000000000";
// Every capability but CAP_SYS_RAWIO (bit 17).
constexpr char kAllButRawIo[] = "000001fffffdffff";

// Adds nothing to LinuxTest; it gives these tests a suite name and the parameterised suites below
// a common base.
class LinuxAccess : public LinuxTest {};

TEST_F(LinuxAccess, NothingIsOpenedUnasked) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    tree.addPartition("sda", 1, "8:1");
    // The root mount carries the same device number, 8:1, as the partition of sda, so the queries
    // below have a complete chain from mount to disk to follow.
    tree.setRootMount("8:1", "/dev/sda1", "ext4");
    backend().diskInterfaces();
    backend().driveMap();
    backend().accessMessage();
    backend().internetConnected();
    // Even an opened volume has to tell its device number without a node being opened or an ioctl
    // reaching the fake.
    HANDLE volume = open("\\\\.\\C:", GENERIC_READ);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    STORAGE_DEVICE_NUMBER n{};
    EXPECT_TRUE(control(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof n).ok);
    EXPECT_TRUE(fake.opens.empty());
    EXPECT_TRUE(fake.sgCalls.empty());
    EXPECT_TRUE(fake.otherIoctls.empty());
}

TEST_F(LinuxAccess, WithoutRawIoNoDriveOpensAndTheMessageSaysWhy) {
    addSataDisk("sda", 1);
    tree.setCapabilities(kAllButRawIo);
    EXPECT_EQ(open(drivePath(0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refusal comes before the node is touched: missing rights are found from the
    // capabilities, not from a failed open.
    EXPECT_TRUE(fake.opens.empty());
    // A drive number beyond the disks is simply not there.
    EXPECT_EQ(open(drivePath(1)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Only key words are looked for, so the message can be reworded as long as it names the
    // capability, root and the nodes.
    const std::string message = platform::linuxAccessMessage();
    EXPECT_NE(message.find("CAP_SYS_RAWIO"), std::string::npos) << message;
    EXPECT_NE(message.find("root"), std::string::npos) << message;
    EXPECT_NE(message.find("/dev/sd"), std::string::npos) << message;
}

TEST_F(LinuxAccess, MissingCapabilityLineCountsAsNoRights) {
    addSataDisk("sda", 1);
    // Replaces the whole status file by one without capability lines. Unknown rights must count as
    // none, not as all.
    FakeTree::write(tree.root() / "proc" / "self" / "status", "Name:\truvadur\n");
    EXPECT_EQ(open(drivePath(0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(LinuxAccess, NoDisksNoComplaint) {
    tree.setCapabilities(kNoRawIo);
    EXPECT_EQ(backend().accessMessage(), "");
}

TEST_F(LinuxAccess, RightsInPlaceNoMessage) {
    addSataDisk("sda", 1);
    EXPECT_EQ(backend().accessMessage(), "");
    EXPECT_NE(open(drivePath(0)), INVALID_HANDLE_VALUE);
    // Asked again after the open, because opening a node can change the message.
    EXPECT_EQ(backend().accessMessage(), "");
}

TEST_F(LinuxAccess, NodeRefusedIsAccessDeniedAndTold) {
    addSataDisk("sda", 1);
    // Both modes are refused, so falling back to reading alone can't rescue the open.
    fake.openErrno[O_RDWR] = EACCES;
    fake.openErrno[O_RDONLY] = EACCES;
    EXPECT_EQ(open(drivePath(0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const std::string message = backend().accessMessage();
    EXPECT_NE(message.find("/dev/sd"), std::string::npos) << message;
    EXPECT_NE(message.find("denied"), std::string::npos) << message;
}

// The message holds while a node's last open was refused: once it opens,
// the message goes; refused again, it is back.
TEST_F(LinuxAccess, NodeDeniedLastsUntilTheNodeOpens) {
    addSataDisk("sda", 1);
    addSataDisk("sdb", 2);
    fake.openErrno[O_RDWR] = EACCES;
    fake.openErrno[O_RDONLY] = EACCES;
    EXPECT_EQ(open(drivePath(0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(drivePath(1)), INVALID_HANDLE_VALUE);
    // Kept whole for the exact comparisons below: the text has to be the same whether one disk is
    // refused or two.
    const std::string denied = backend().accessMessage();
    EXPECT_NE(denied.find("denied"), std::string::npos) << denied;
    fake.openErrno.clear();
    EXPECT_NE(open(drivePath(0)), INVALID_HANDLE_VALUE);
    // The refusal is remembered per node, so opening sda must not clear what is known of sdb.
    EXPECT_EQ(backend().accessMessage(), denied) << "sdb is still refused";
    EXPECT_NE(open(drivePath(1)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(backend().accessMessage(), "");
    // EPERM has to bring back the same message as EACCES did.
    fake.openErrno[O_RDWR] = EPERM;
    fake.openErrno[O_RDONLY] = EPERM;
    EXPECT_EQ(open(drivePath(1)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(backend().accessMessage(), denied);
    // A refused disk that goes away takes the message with it.
    tree.removeDisk("sdb");
    // No open happens in between, so the message must be worked out from the disks present when it
    // is asked for.
    EXPECT_EQ(backend().accessMessage(), "");
}

struct OpenCase {
    const char* name;
    DWORD access;
    int refusedMode; // -1: nothing refused
    // Access modes in the order they are tried, without the other open flags.
    std::vector<int> modesTried;
    bool opens;
};

// The fallback belongs to MAXIMUM_ALLOWED alone. With O_RDWR refused it tries O_RDWR, then
// O_RDONLY, and opens; an explicit GENERIC_WRITE stops after the first refusal, since the caller
// would otherwise hold a handle that can't write.
const OpenCase kOpens[] = {
    {"ReadOnly", GENERIC_READ, -1, {O_RDONLY}, true},
    {"ReadWrite", GENERIC_READ | GENERIC_WRITE, -1, {O_RDWR}, true},
    {"MaximumAllowed", MAXIMUM_ALLOWED, -1, {O_RDWR}, true},
    // MAXIMUM_ALLOWED takes reading alone when writing is refused.
    {"MaximumAllowedFallsBackToReading", MAXIMUM_ALLOWED, O_RDWR, {O_RDWR, O_RDONLY}, true},
    {"WriteRefused", GENERIC_READ | GENERIC_WRITE, O_RDWR, {O_RDWR}, false},
};

class LinuxAccessOpens : public LinuxAccess, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(LinuxAccessOpens, AskForTheModeTheAccessNames) {
    addSataDisk("sda", 1);
    // O_RDONLY is 0 on Linux, so "nothing refused" has to be a negative value and the test has to
    // be >= 0.
    if (GetParam().refusedMode >= 0)
        fake.openErrno[GetParam().refusedMode] = EACCES;
    const HANDLE h = open(drivePath(0), GetParam().access);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, GetParam().opens);
    std::vector<int> modes;
    for (const OpenCall& call : fake.opens) {
        // The mask drops O_NONBLOCK and O_CLOEXEC, which are checked on their own below, and
        // leaves a value comparable with modesTried.
        modes.push_back(call.flags & O_ACCMODE);
        EXPECT_EQ(call.path, (tree.root() / "dev" / "sda").string());
        EXPECT_TRUE(call.flags & O_NONBLOCK);
        EXPECT_TRUE(call.flags & O_CLOEXEC);
    }
    // Comparing whole vectors checks the number and the order of the tries too, so a needless
    // second open fails the case.
    EXPECT_EQ(modes, GetParam().modesTried);
}

INSTANTIATE_TEST_SUITE_P(Modes, LinuxAccessOpens, ::testing::ValuesIn(kOpens),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenErrnoCase {
    int errnoValue;
    DWORD windowsError;
};

class LinuxAccessOpenErrors : public LinuxAccess,
                              public ::testing::WithParamInterface<OpenErrnoCase> {};

// Reading and writing are asked for explicitly, so O_RDWR is the only mode tried and one errno
// entry is enough; MAXIMUM_ALLOWED could go on to O_RDONLY and hide the error.
TEST_P(LinuxAccessOpenErrors, MapAsCreateFileReportsThem) {
    addSataDisk("sda", 1);
    fake.openErrno[O_RDWR] = GetParam().errnoValue;
    EXPECT_EQ(open(drivePath(0), GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastOpenError, GetParam().windowsError);
}

INSTANTIATE_TEST_SUITE_P(Errno, LinuxAccessOpenErrors,
                         ::testing::Values(OpenErrnoCase{ENOENT, ERROR_FILE_NOT_FOUND},
                                           OpenErrnoCase{ENXIO, ERROR_FILE_NOT_FOUND},
                                           OpenErrnoCase{ENODEV, ERROR_FILE_NOT_FOUND},
                                           OpenErrnoCase{EPERM, ERROR_ACCESS_DENIED},
                                           OpenErrnoCase{EROFS, ERROR_ACCESS_DENIED},
                                           OpenErrnoCase{ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                                           OpenErrnoCase{EIO, ERROR_IO_DEVICE}));

TEST_F(LinuxAccess, EveryHandleClosesItsNodeOnce) {
    addSataDisk("sda", 1);
    // Called only for its effect: CreateFileA below goes to the installed back end and not through
    // the fixture's open().
    backend();
    HANDLE a =
        CreateFileA(drivePath(0).c_str(), MAXIMUM_ALLOWED, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE b =
        CreateFileA(drivePath(0).c_str(), MAXIMUM_ALLOWED, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(a));
    // The fake numbers its descriptors from 101, so the first handle has 101 and the second 102.
    // Comparing the full list shows that closing one handle leaves the other's node open and that
    // none is closed twice.
    EXPECT_EQ(fake.closes, std::vector<int>{101});
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_EQ(fake.closes, (std::vector<int>{101, 102}));
}

// ---------------------------------------------------------------------------
// The connection state.

struct NetCase {
    const char* name;
    std::vector<std::vector<std::string>> interfaces; // name, operstate, flags
    std::string ipv4Routes;
    std::string ipv6Routes;
    bool connected;
};

// Builds one line in the layout of /proc/net/route. Destination and mask are both zero, which
// makes it a default route. The flags are hexadecimal: 0003 is up (1) plus gateway (2), 0002 lacks
// up, and 0201 is up plus reject (200).
std::string defaultVia(const std::string& iface, const std::string& flags = "0003") {
    return iface + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
}
// A route to the local network only: its destination and mask are not zero, so it must not pass
// for a default route.
const std::string kLocalNet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n";
// Prefix length 00 makes this look like a default route, but its flags 00200200 hold the reject
// bit 200 and lack the up bit.
const std::string kIpv6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";

// Interface and route must fit together: in DefaultThroughAnotherInterface eth0 is up without a
// route, and wlan0 has the route but is dormant. Bit 0 of the interface flags means up, which
// decides where operstate is "unknown": 0x91 counts as connected, 0x90 does not. Loopback never
// counts, even with a default route.
const NetCase kNets[] = {
    {"UpWithDefaultRoute",
     {{"lo", "unknown", "0x9"}, {"eth0", "up", "0x1003"}},
     kLocalNet + defaultVia("eth0"),
     "",
     true},
    {"NoDefaultRoute", {{"eth0", "up", "0x1003"}}, kLocalNet, "", false},
    {"InterfaceDown", {{"eth0", "down", "0x1002"}}, defaultVia("eth0"), "", false},
    {"OnlyLoopbackUp",
     {{"lo", "unknown", "0x9"}, {"eth0", "down", "0x1002"}},
     defaultVia("lo"),
     "",
     false},
    {"DefaultThroughAnotherInterface",
     {{"eth0", "up", "0x1003"}, {"wlan0", "dormant", "0x1003"}},
     defaultVia("wlan0"),
     "",
     false},
    {"RouteNotUp", {{"eth0", "up", "0x1003"}}, defaultVia("eth0", "0002"), "", false},
    {"RejectRoute", {{"eth0", "up", "0x1003"}}, defaultVia("eth0", "0201"), "", false},
    {"TunnelWithUnknownState", {{"wg0", "unknown", "0x91"}}, defaultVia("wg0", "0001"), "", true},
    {"UnknownStateSwitchedOff", {{"wg0", "unknown", "0x90"}}, defaultVia("wg0", "0001"), "", false},
    {"Ipv6DefaultRoute", {{"eth0", "up", "0x1003"}}, kLocalNet, kIpv6Default, true},
    {"Ipv6UnreachableOnly", {{"eth0", "up", "0x1003"}}, "", kIpv6Unreachable, false},
    {"NoInterfacesAtAll", {}, defaultVia("eth0"), "", false},
};

class LinuxAccessNetwork : public LinuxAccess, public ::testing::WithParamInterface<NetCase> {};

TEST_P(LinuxAccessNetwork, ConnectedWhenAnInterfaceIsUpWithADefaultRoute) {
    for (const auto& i : GetParam().interfaces)
        tree.addInterface(i[0], i[1], i[2]);
    tree.setRoutes(GetParam().ipv4Routes, GetParam().ipv6Routes);
    backend();
    // Starts with a value that neither outcome gives, so the unconnected case proves that 0 was
    // written.
    DWORD flags = 0xFFFF;
    EXPECT_EQ(InternetGetConnectedState(&flags, 0) != FALSE, GetParam().connected);
    EXPECT_EQ(flags, GetParam().connected ? INTERNET_CONNECTION_LAN : 0u);
}

INSTANTIATE_TEST_SUITE_P(States, LinuxAccessNetwork, ::testing::ValuesIn(kNets),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The back end the program chooses.

TEST(LinuxSelection, UnsetVariableChoosesTheMachinesDrives) {
    // Only chosen here, never asked to open a drive.
    unsetenv("RUVADUR_DRIVES");
    // The old text has to be replaced even when the choice succeeds and there is nothing to
    // complain of.
    std::string message = "stale";
    EXPECT_TRUE(platform::selectBackendFromEnvironment(message));
    auto* machine = dynamic_cast<linuxdrives::LinuxBackend*>(&platform::backend());
    ASSERT_NE(machine, nullptr);
    // Compared with the back end's own answer, as the real machine running the test may or may not
    // have disks and rights.
    EXPECT_EQ(message, machine->accessMessage());
    // Takes the machine's back end out again, so that later tests in this process don't reach real
    // drives; the next test expects the empty one.
    platform::installBackend(nullptr);
    EXPECT_EQ(platform::linuxAccessMessage(), "");
    EXPECT_TRUE(platform::linuxDriveMap().empty());
}

TEST(LinuxSelection, TestProgramsStartWithoutTheMachinesDrives) {
    // The test main installs the empty back end whatever the environment says.
    EXPECT_EQ(dynamic_cast<linuxdrives::LinuxBackend*>(&platform::backend()), nullptr);
    EXPECT_NE(dynamic_cast<platform::EmptyBackend*>(&platform::backend()), nullptr);
}

} // namespace
