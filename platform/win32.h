// The Windows names and calls that the drive code uses, provided for Linux.
//
// Written from the published meaning of each type and field. Frames that
// carry their data inline keep the layout of a 32-bit process byte for byte,
// because the drive code builds them as flat buffers with fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types (sizes as on Windows, not as on LP64 Linux)
using BYTE = uint8_t;
using UCHAR = uint8_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using WORD = uint16_t;
using USHORT = uint16_t;
using WCHAR = char16_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using HANDLE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using PBYTE = BYTE*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using HWND = void*;
using HMODULE = void*;
// The offset fields of the inline frames are ULONG_PTR, 32 bits in a 32-bit process.
using ULONG_PTR32 = uint32_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;

// Both views share the same 8 bytes. On a little-endian host LowPart is the low half, so LowPart 0
// with HighPart 1 reads as 4294967296 in QuadPart. The sign sits in HighPart.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8, "LARGE_INTEGER");

// Left incomplete here: a null pointer can be passed to the calls below, but this header alone
// does not let code create one or take its size.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, not null. A failed CreateFile has to be compared with this value, since a null
// test would take the failure for an open handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// ---------------------------------------------------------------------------
// Error codes
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_CRC = 23;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
// The expected result of a size query: a SetupDi call given too small a buffer fails with this
// code and reports the size it needs.
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_SEM_TIMEOUT = 121;
// Tells an unset variable from an empty one, as GetEnvironmentVariableA returns 0 for both.
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
constexpr DWORD ERROR_MORE_DATA = 234;
// The normal end of an enumeration, not a fault: SetupDiEnumDeviceInterfaces fails with it once
// memberIndex is past the last interface.
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// ---------------------------------------------------------------------------
// CreateFile
constexpr DWORD GENERIC_READ = 0x80000000u;
// A separate bit from GENERIC_READ; the two are ORed to C0000000h for a handle that is to carry
// pass-through requests.
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;

// ---------------------------------------------------------------------------
// Control codes (CTL_CODE values as Windows defines them)
constexpr DWORD IOCTL_SCSI_PASS_THROUGH = 0x0004D004;
// CTL_CODE packs device type << 16, access << 14, function << 2 and method. 4D014h is device 4,
// access 3 (read and write), function 405h, method 0, so Windows wants a handle opened with both
// rights.
constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x0004D014;
constexpr DWORD IOCTL_ATA_PASS_THROUGH = 0x0004D02C;
constexpr DWORD IOCTL_ATA_PASS_THROUGH_DIRECT = 0x0004D030;
// The access bits are zero here (device 2Dh, function 500h), so on Windows this query also works
// on a handle opened with desired access 0.
constexpr DWORD IOCTL_STORAGE_QUERY_PROPERTY = 0x002D1400;
constexpr DWORD IOCTL_STORAGE_GET_DEVICE_NUMBER = 0x002D1080;
constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY_EX = 0x000700A0;

// ---------------------------------------------------------------------------
// ATA pass-through
constexpr USHORT ATA_FLAGS_DRDY_REQUIRED = 0x01;
constexpr USHORT ATA_FLAGS_DATA_IN = 0x02;
constexpr USHORT ATA_FLAGS_DATA_OUT = 0x04;
// Tells the port driver that PreviousTaskFile carries the high-order register bytes and
// CurrentTaskFile the low-order ones.
constexpr USHORT ATA_FLAGS_48BIT_COMMAND = 0x08;
constexpr USHORT ATA_FLAGS_USE_DMA = 0x10;
constexpr USHORT ATA_FLAGS_NO_MULTIPLE = 0x20;

// Head of a flat frame whose data lies in the same buffer, DataBufferOffset bytes from the start
// of this structure; data placed directly behind it starts at 40. A pointer-sized offset field
// would move both task files and make the head 48 bytes.
struct ATA_PASS_THROUGH_EX {
    // The size of this structure alone, without the data behind it.
    USHORT Length;
    USHORT AtaFlags;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR ReservedAsUchar;
    ULONG DataTransferLength;
    // In seconds, unlike the millisecond waits further down.
    ULONG TimeOutValue;
    ULONG ReservedAsUlong;
    ULONG_PTR32 DataBufferOffset;
    UCHAR PreviousTaskFile[8];
    UCHAR CurrentTaskFile[8];
};
// A shifted field would still compile and silently put registers in the wrong bytes; these checks
// stop the build instead.
static_assert(sizeof(ATA_PASS_THROUGH_EX) == 40, "ATA_PASS_THROUGH_EX is 40 bytes");
static_assert(offsetof(ATA_PASS_THROUGH_EX, AtaFlags) == 2, "AtaFlags");
static_assert(offsetof(ATA_PASS_THROUGH_EX, DataTransferLength) == 8, "DataTransferLength");
static_assert(offsetof(ATA_PASS_THROUGH_EX, TimeOutValue) == 12, "TimeOutValue");
static_assert(offsetof(ATA_PASS_THROUGH_EX, DataBufferOffset) == 20, "DataBufferOffset");
static_assert(offsetof(ATA_PASS_THROUGH_EX, PreviousTaskFile) == 24, "PreviousTaskFile");
static_assert(offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile) == 32, "CurrentTaskFile");

// The direct form carries a real pointer, so it has the native (64-bit) layout.
struct ATA_PASS_THROUGH_DIRECT {
    USHORT Length;
    USHORT AtaFlags;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR ReservedAsUchar;
    ULONG DataTransferLength;
    ULONG TimeOutValue;
    ULONG ReservedAsUlong;
    // On a 64-bit build the fields before it end at 20, so 4 padding bytes put the pointer at 24
    // and the task files at 32 and 40.
    PVOID DataBuffer;
    UCHAR PreviousTaskFile[8];
    UCHAR CurrentTaskFile[8];
};
// Tested where pointers take 8 bytes; with 4-byte pointers the structure is 40 bytes and the first
// condition lets it pass.
static_assert(sizeof(void*) != 8 || sizeof(ATA_PASS_THROUGH_DIRECT) == 48,
              "ATA_PASS_THROUGH_DIRECT has the 64-bit layout");
static_assert(offsetof(ATA_PASS_THROUGH_DIRECT, TimeOutValue) == 12, "TimeOutValue");

// Task-file register positions inside PreviousTaskFile/CurrentTaskFile.
// On return, the features byte holds Error and the command byte holds Status.
enum AtaTaskFileIndex : int {
    TaskFeatures = 0,
    // Request and result share this slot, so a caller that still needs the value it sent must keep
    // its own copy.
    TaskError = 0,
    TaskCount = 1,
    TaskLbaLow = 2,
    TaskLbaMid = 3,
    TaskLbaHigh = 4,
    TaskDevice = 5,
    TaskCommand = 6,
    TaskStatus = 6,
    TaskReserved = 7,
};

// ---------------------------------------------------------------------------
// SCSI pass-through
constexpr UCHAR SCSI_IOCTL_DATA_OUT = 0;
constexpr UCHAR SCSI_IOCTL_DATA_IN = 1;
// Must be set explicitly for a command without data: a zeroed frame has DataIn 0, which means
// data-out. These values are also not the ATA flags, where in is 2 and out is 4.
constexpr UCHAR SCSI_IOCTL_DATA_UNSPECIFIED = 2;

constexpr UCHAR SCSISTAT_GOOD = 0x00;
// A device status, not a failed call: DeviceIoControl can return TRUE with this in ScsiStatus, and
// the sense bytes then give the reason.
constexpr UCHAR SCSISTAT_CHECK_CONDITION = 0x02;
constexpr UCHAR SCSISTAT_BUSY = 0x08;

// Head of a flat frame in which sense bytes and data are each found by an offset from the start of
// this structure. CdbLength tells how many of the 16 Cdb bytes count.
struct SCSI_PASS_THROUGH {
    USHORT Length;
    UCHAR ScsiStatus;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR CdbLength;
    UCHAR SenseInfoLength;
    // Three padding bytes follow, as this field is at 8 and the next ULONG at 12.
    UCHAR DataIn;
    ULONG DataTransferLength;
    ULONG TimeOutValue;
    // Kept at 32 bits on purpose of layout: an 8-byte field would start at 24, push Cdb to 36 and
    // grow the structure from 44 to 56 bytes.
    ULONG_PTR32 DataBufferOffset;
    ULONG SenseInfoOffset;
    UCHAR Cdb[16];
};
static_assert(sizeof(SCSI_PASS_THROUGH) == 44, "SCSI_PASS_THROUGH is 44 bytes");
static_assert(offsetof(SCSI_PASS_THROUGH, ScsiStatus) == 2, "ScsiStatus");
static_assert(offsetof(SCSI_PASS_THROUGH, CdbLength) == 6, "CdbLength");
static_assert(offsetof(SCSI_PASS_THROUGH, DataIn) == 8, "DataIn");
static_assert(offsetof(SCSI_PASS_THROUGH, DataTransferLength) == 12, "DataTransferLength");
static_assert(offsetof(SCSI_PASS_THROUGH, TimeOutValue) == 16, "TimeOutValue");
static_assert(offsetof(SCSI_PASS_THROUGH, DataBufferOffset) == 20, "DataBufferOffset");
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoOffset) == 24, "SenseInfoOffset");
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == 28, "Cdb");

// ---------------------------------------------------------------------------
// Storage queries
enum STORAGE_PROPERTY_ID : int32_t {
    StorageDeviceProperty = 0,
    StorageAdapterProperty = 1,
    StorageDeviceIdProperty = 2,
    StorageDeviceUniqueIdProperty = 3,
    StorageDeviceWriteCacheProperty = 4,
    StorageMiniportProperty = 5,
};
enum STORAGE_QUERY_TYPE : int32_t {
    PropertyStandardQuery = 0,
    PropertyExistsQuery = 1,
};
struct STORAGE_PROPERTY_QUERY {
    STORAGE_PROPERTY_ID PropertyId;
    STORAGE_QUERY_TYPE QueryType;
    UCHAR AdditionalParameters[1];
};
// 4 + 4 + 1 bytes, rounded up to the 4-byte alignment.
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "STORAGE_PROPERTY_QUERY is 12 bytes");

enum STORAGE_PORT_CODE_SET : int32_t {
    StoragePortCodeSetReserved = 0,
    StoragePortCodeSetStorport = 1,
    StoragePortCodeSetSCSIport = 2,
    StoragePortCodeSetSpaceport = 3,
    StoragePortCodeSetATAport = 4,
    StoragePortCodeSetUSBport = 5,
    StoragePortCodeSetSBP2port = 6,
    StoragePortCodeSetSDport = 7,
};
struct STORAGE_MINIPORT_DESCRIPTOR {
    DWORD Version;
    // Version and Size open both descriptor types here, so a caller can read these 8 bytes first
    // and learn how much room the whole descriptor needs.
    DWORD Size;
    STORAGE_PORT_CODE_SET Portdriver;
    BOOLEAN LUNResetSupported;
    BOOLEAN TargetResetSupported;
};
static_assert(sizeof(STORAGE_MINIPORT_DESCRIPTOR) == 16, "STORAGE_MINIPORT_DESCRIPTOR");
static_assert(offsetof(STORAGE_MINIPORT_DESCRIPTOR, Portdriver) == 8, "Portdriver");

// One byte wide, like the BYTE field BusType of the adapter descriptor that carries these values.
enum STORAGE_BUS_TYPE : uint8_t {
    BusTypeUnknown = 0x00,
    BusTypeScsi = 0x01,
    BusTypeAtapi = 0x02,
    BusTypeAta = 0x03,
    BusType1394 = 0x04,
    BusTypeSsa = 0x05,
    BusTypeFibre = 0x06,
    BusTypeUsb = 0x07,
    BusTypeRAID = 0x08,
    BusTypeiScsi = 0x09,
    BusTypeSas = 0x0A,
    BusTypeSata = 0x0B,
    BusTypeSd = 0x0C,
    BusTypeMmc = 0x0D,
    BusTypeVirtual = 0x0E,
    BusTypeFileBackedVirtual = 0x0F,
    BusTypeSpaces = 0x10,
    BusTypeNvme = 0x11,
    BusTypeSCM = 0x12,
    BusTypeUfs = 0x13,
};
struct STORAGE_ADAPTER_DESCRIPTOR {
    DWORD Version;
    DWORD Size;
    DWORD MaximumTransferLength;
    DWORD MaximumPhysicalPages;
    DWORD AlignmentMask;
    BOOLEAN AdapterUsesPio;
    BOOLEAN AdapterScansDown;
    BOOLEAN CommandQueueing;
    BOOLEAN AcceleratedTransfer;
    // Five DWORDs and four flags put it at 24; one padding byte follows, so BusMajorVersion starts
    // at 26.
    BYTE BusType;
    USHORT BusMajorVersion;
    USHORT BusMinorVersion;
    BYTE SrbType;
    BYTE AddressType;
};
static_assert(sizeof(STORAGE_ADAPTER_DESCRIPTOR) == 32, "STORAGE_ADAPTER_DESCRIPTOR");
static_assert(offsetof(STORAGE_ADAPTER_DESCRIPTOR, BusType) == 24, "BusType");

constexpr DWORD FILE_DEVICE_DISK = 0x07;
struct STORAGE_DEVICE_NUMBER {
    DWORD DeviceType;
    // The N of the PhysicalDriveN device name. Numbers are unique within one DeviceType, so
    // compare both fields.
    DWORD DeviceNumber;
    DWORD PartitionNumber;
};
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "STORAGE_DEVICE_NUMBER");

// The fixed underlying type can also hold Windows values not named here, so a switch over it needs
// a default case.
enum MEDIA_TYPE : int32_t {
    Unknown = 0,
    RemovableMedia = 11,
    FixedMedia = 12,
};
struct DISK_GEOMETRY {
    LARGE_INTEGER Cylinders;
    MEDIA_TYPE MediaType;
    DWORD TracksPerCylinder;
    DWORD SectorsPerTrack;
    DWORD BytesPerSector;
};
static_assert(sizeof(DISK_GEOMETRY) == 24, "DISK_GEOMETRY is 24 bytes");
struct DISK_GEOMETRY_EX {
    DISK_GEOMETRY Geometry;
    // The exact size in bytes. The product of the geometry fields covers whole cylinders: with 255
    // tracks of 63 sectors of 512 bytes, up to 8225279 bytes at the end are left out.
    LARGE_INTEGER DiskSize;
    BYTE Data[1];
};
static_assert(sizeof(DISK_GEOMETRY_EX) == 40, "DISK_GEOMETRY_EX is 40 bytes");
static_assert(offsetof(DISK_GEOMETRY_EX, DiskSize) == 24, "DiskSize");

// ---------------------------------------------------------------------------
// SetupAPI: disk device interfaces
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
extern const GUID GUID_DEVINTERFACE_DISK;

using HDEVINFO = void*;
constexpr DWORD DIGCF_DEFAULT = 0x01;
constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_ALLCLASSES = 0x04;
constexpr DWORD DIGCF_PROFILE = 0x08;
// Needed when the GUID names an interface class instead of a setup class. Joined with
// DIGCF_PRESENT (12h) it lists devices that are attached now.
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0000000C;
constexpr DWORD REG_SZ = 1;
constexpr DWORD SPINT_ACTIVE = 0x1;

struct SP_DEVINFO_DATA {
    // The caller sets this to sizeof before the call. Reserved is pointer-wide, so the size is 32
    // on a 64-bit build and 28 on a 32-bit one.
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;
struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;
// The path runs on past the one declared character, so the caller allocates the reported
// requiredSize. cbSize is still the size of this fixed part (4 + 2, rounded up to 8), not of the
// allocation.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;
    WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

// ---------------------------------------------------------------------------
// Kernel objects
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
// Like WAIT_OBJECT_0 it is a base to which the handle's index is added: 82h means handles[2] was
// an abandoned mutex.
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
// The same number as INFINITE, but this is a result and INFINITE a timeout.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// A larger count makes WaitForMultipleObjects fail, so longer lists must be split.
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// ---------------------------------------------------------------------------
// Message box
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Button sets are numbers, not flags, so mask before comparing: 34h & 0Fh = 4, MB_YESNO with a
// warning icon. A test of bit 0 alone would match 1, 3 and 5.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---------------------------------------------------------------------------
// Version query
struct OSVERSIONINFOW {
    // Set by the caller to sizeof before GetVersionExW: 20 bytes of DWORDs plus 128 two-byte
    // characters, 276 in all.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// ---------------------------------------------------------------------------
// Connection state
constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;

// Without this flag the contents of a new HeapAlloc block are undefined.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// ---------------------------------------------------------------------------
// The calls, with the Windows contracts.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Takes UTF-16, so a DevicePath from the interface detail can be passed unchanged.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);
BOOL CancelIo(HANDLE handle);
// TRUE means the request was carried out, not that the drive accepted the command; the status in
// the returned frame tells that. bytesReturned may not be null when overlapped is null.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped);
// Kept per thread and overwritten by later calls, so read it directly after the failure, before
// any CloseHandle.
DWORD GetLastError();
void SetLastError(DWORD error);
UINT SetErrorMode(UINT mode);
// Returns the length without the terminator if the value fits, otherwise the size needed with it:
// "abc" gives 3 for size 4, but 4 for size 3.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// Fails with INVALID_HANDLE_VALUE, not null. The set is released by SetupDiDestroyDeviceInfoList,
// not CloseHandle.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA devInfo, const GUID* guid,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData);
// Called twice: first with a null detail and size 0 to get requiredSize, then with a buffer of
// that size and its cbSize set.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA devInfo);
// Sizes count bytes, not characters, so a WCHAR buffer passes twice its length.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA devInfo, DWORD property,
                                       PDWORD regDataType, PBYTE buffer, DWORD bufferSize,
                                       PDWORD requiredSize);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);

// Fails with null, unlike CreateFile. With manualReset FALSE, a satisfied wait resets the event
// and releases one waiter.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The returned handle must be closed; closing it does not stop the thread. What parameter points
// to must outlive the thread's use of it.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
void Sleep(DWORD milliseconds);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL GetVersionExW(LPOSVERSIONINFOW info);
