/*
 * Gathers network adapter hardware addresses from two sources and picks one as the machine's
 * identity. ListDeviceCandidates walks the device installation list of present network interfaces,
 * keeps devices with a location path, reads their bus from the instance id and asks each driver
 * for its address through a statistics ioctl. ListAdapterCandidates walks the IP helper adapter
 * list and looks up each adapter's bus under the network class registry key. ComputeDeviceIdentity
 * skips the device list when either virtual-machine test fires, passes both lists to
 * ChooseDeviceIdentity and turns any exception into empty text; GetDeviceIdentity keeps that
 * result for every later call.
 */
#include "sys/DeviceIdentity.h"

#include <winsock2.h>

#include <windows.h>

#include <cpuid.h>
#include <iphlpapi.h>
#include <setupapi.h>

#include <cstring>
#include <cwchar>

#include "sys/Registry.h"
#include "sys/SystemLibrary.h"
#include "sys/TextEncoding.h"
#include "sys/TextOps.h"
#include "sys/Win32Handle.h"

namespace {

// GUID_NDIS_LAN_CLASS: the interface every network adapter driver exposes.
constexpr GUID kNetworkAdapterInterface = {
    0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};
// Upper bound on device indexes; the loop also ends at the first index the enumeration rejects.
constexpr DWORD kMaxDevices = 255;
constexpr DWORD kLocationPathsBytes = 520;
constexpr DWORD kInstanceIdChars = 260;
// An instance id shorter than this cannot hold the three-letter bus prefix that BusOfInstanceId
// reads.
constexpr size_t kMinInstanceIdChars = 3;

// IOCTL_NDIS_QUERY_GLOBAL_STATS and the two address OIDs of ntddndis.h.
constexpr DWORD kQueryGlobalStats = 0x00170002;
constexpr DWORD kOidPermanentAddress = 0x01010101;
constexpr DWORD kOidCurrentAddress = 0x01010102;
// Only the first kHardwareAddressBytes of the reply are used.
constexpr DWORD kStatsReplyBytes = 260;

constexpr wchar_t kNetworkClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
// A count of characters, not bytes: 2048 bytes of wide text are 1024 characters.
constexpr DWORD kPnpInstanceIdChars = 2048 / sizeof(wchar_t);

constexpr wchar_t kFirmwareKey[] = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr DWORD kFirmwareTextChars = 256;
constexpr unsigned kCpuidFeatures = 1;
// ECX bit 31 of the feature leaf is set when the processor runs under a hypervisor.
constexpr unsigned kHypervisorPresentBit = 1u << 31;
// The leaf whose EBX, ECX and EDX hold the hypervisor's twelve-character vendor signature.
constexpr unsigned kCpuidHypervisorVendor = 0x40000000;

struct DeviceInfoListTraits {
    using Handle = HDEVINFO;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    // Both null and INVALID_HANDLE_VALUE count as invalid, so a failed SetupDiGetClassDevsW is
    // caught by the bool test in ListDeviceCandidates.
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::SetupDiDestroyDeviceInfoList(h); }
};
using DeviceInfoList = UniqueHandle<DeviceInfoListTraits>;

// Only devices that sit somewhere on a bus count; their bus from the
// instance id ("PCI\VEN_8086&...").
bool ReadDeviceBus(HDEVINFO devices, SP_DEVINFO_DATA& device, int32_t& bus) {
    wchar_t locations[kLocationPathsBytes / sizeof(wchar_t)] = {};
    // The size passed is one character short of the zero-filled buffer, so the last character
    // stays a terminator even when the property fills the rest; an empty first path means no
    // location, and the device is skipped.
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_LOCATION_PATHS, nullptr,
                                             reinterpret_cast<BYTE*>(locations), sizeof locations - sizeof(wchar_t),
                                             nullptr) ||
        locations[0] == L'\0') {
        return false;
    }
    wchar_t instanceId[kInstanceIdChars] = {};
    // kInstanceIdChars - 1 keeps the zeroed last character as a terminator in the same way.
    if (!::SetupDiGetDeviceInstanceIdW(devices, &device, instanceId, kInstanceIdChars - 1, nullptr) ||
        std::wcslen(instanceId) < kMinInstanceIdChars) {
        return false;
    }
    // Upper-cased first, so an id read as "pci\..." still maps to kBusPci.
    bus = BusOfInstanceId(ToUpperAscii(WideToUtf8(instanceId)));
    return true;
}

// Sends the OID as input to the global statistics ioctl and takes the reply's leading six bytes; a
// reply shorter than six bytes fails, and address is written only on success.
bool QueryStatsAddress(HANDLE adapter, DWORD oid, uint8_t (&address)[kHardwareAddressBytes]) {
    BYTE reply[kStatsReplyBytes] = {};
    DWORD returned = 0;
    if (!::DeviceIoControl(adapter, kQueryGlobalStats, &oid, sizeof oid, reply, sizeof reply, &returned, nullptr) ||
        returned < kHardwareAddressBytes) {
        return false;
    }
    std::memcpy(address, reply, kHardwareAddressBytes);
    return true;
}

// The adapter's factory address, else the one it uses now; empty when its
// driver tells neither.
std::string QueryDeviceAddress(const wchar_t* devicePath) {
    // Access 0 opens the device without read or write rights; the handle serves only the ioctl
    // queries below.
    const FileHandle adapter(
        ::CreateFileW(devicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!adapter) return {};
    uint8_t bytes[kHardwareAddressBytes] = {};
    // An all-zero permanent address formats as empty, and then the current address is tried, just
    // as when the permanent query fails.
    if (QueryStatsAddress(adapter.Get(), kOidPermanentAddress, bytes)) {
        std::string address = FormatHardwareAddress(bytes);
        if (!address.empty()) return address;
    }
    if (!QueryStatsAddress(adapter.Get(), kOidCurrentAddress, bytes)) return {};
    return FormatHardwareAddress(bytes);
}

// Asks the index-th network interface of the list for its device path and queries the address
// there. The first detail call passes no buffer and serves only to learn the size.
std::string QueryInterfaceAddress(HDEVINFO devices, DWORD index) {
    SP_DEVICE_INTERFACE_DATA face{};
    face.cbSize = sizeof face;
    if (!::SetupDiEnumDeviceInterfaces(devices, nullptr, &kNetworkAdapterInterface, index, &face)) return {};
    DWORD needed = 0;
    ::SetupDiGetDeviceInterfaceDetailW(devices, &face, nullptr, 0, &needed, nullptr);
    // A size below the fixed record means the size query gave nothing usable.
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return {};
    // DWORD elements keep the record aligned; one more keeps the path's
    // terminator inside.
    std::vector<DWORD> buffer(needed / sizeof(DWORD) + 1, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // The size of the fixed part as this process's layout has it: 8 in a
    // 64-bit process, where a 32-bit build's 6 is refused.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(devices, &face, detail, needed, nullptr, nullptr)) return {};
    return QueryDeviceAddress(detail->DevicePath);
}

// The bus named by the adapter's connection entry; kBusOther when the entry
// or its value is missing.
int32_t BusOfAdapter(const char* adapterName) {
    // Both keys are opened through the 32-bit registry view; the adapter name is a subkey of the
    // network class key.
    const RegKey network = OpenRegistryKey(HKEY_LOCAL_MACHINE, kNetworkClassKey, KEY_READ | kView32);
    if (!network) return kBusOther;
    const RegKey connection =
        OpenRegistryKey(network.Get(), AnsiToWide(adapterName) + L"\\Connection", KEY_READ | kView32);
    if (!connection) return kBusOther;
    // The instance id is compared as read, without the upper-casing that ReadDeviceBus applies.
    return BusOfInstanceId(WideToUtf8(QueryRegistryText(connection.Get(), L"PnpInstanceID", kPnpInstanceIdChars)));
}

bool HypervisorIsVirtualMachine() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the feature leaf is missing; without the hypervisor bit the test
    // ends here.
    if (!__get_cpuid(kCpuidFeatures, &eax, &ebx, &ecx, &edx) || (ecx & kHypervisorPresentBit) == 0) return false;
    // __cpuid is called directly because __get_cpuid checks the leaf against the standard maximum,
    // which lies below 0x40000000.
    __cpuid(kCpuidHypervisorVendor, eax, ebx, ecx, edx);
    // EBX, ECX, EDX in that order form the signature; it is not terminated, so it is passed with
    // its length.
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &ecx, 4);
    std::memcpy(vendor + 8, &edx, 4);
    return IsVirtualMachineHypervisor(std::string_view(vendor, sizeof vendor));
}

bool FirmwareIsVirtualMachine() {
    const RegKey firmware = OpenRegistryKey(HKEY_LOCAL_MACHINE, kFirmwareKey, KEY_READ | kView32);
    if (!firmware) return false;
    // Either value naming a virtual machine is enough.
    for (const wchar_t* name : {L"SystemManufacturer", L"SystemProductName"}) {
        if (NamesVirtualMachine(WideToUtf8(QueryRegistryText(firmware.Get(), name, kFirmwareTextChars)))) return true;
    }
    return false;
}

}  // namespace

std::vector<AdapterCandidate> ListDeviceCandidates() {
    std::vector<AdapterCandidate> found;
    // Only present devices that expose the network adapter interface are listed.
    const DeviceInfoList devices(
        ::SetupDiGetClassDevsW(&kNetworkAdapterInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!devices) return found;
    for (DWORD index = 0; index < kMaxDevices; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices.Get(), index, &device)) break;
        int32_t bus = kBusOther;
        // A device without a location path is dropped before its driver is ever opened.
        if (!ReadDeviceBus(devices.Get(), device, bus)) continue;
        std::string address = QueryInterfaceAddress(devices.Get(), index);
        // An empty address (no answer from the driver, or all zeros) drops the device.
        if (!address.empty()) found.push_back({std::move(address), bus});
    }
    return found;
}

std::vector<AdapterCandidate> ListAdapterCandidates() {
    using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
    // Not a KnownDLL: from the system folder only.
    const CSystemLibrary ipHelper(L"iphlpapi.dll");
    // Resolved at run time rather than imported; a missing export gives an empty list.
    const auto getAdaptersInfo = ipHelper.Resolve<GetAdaptersInfoFn>("GetAdaptersInfo");
    std::vector<AdapterCandidate> found;
    if (getAdaptersInfo == nullptr) return found;
    ULONG size = 0;
    // The call without a buffer only reports the needed size through ERROR_BUFFER_OVERFLOW; any
    // other answer means no adapters or an error.
    if (getAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return found;
    // Whole records, one more than size divides into, keep the chain aligned; a size of two and a
    // half records gives three.
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
    // The call is told the whole rounded-up size.
    size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
    if (getAdaptersInfo(buffer.data(), &size) != NO_ERROR) return found;
    // The records are chained through Next inside buffer.
    for (const IP_ADAPTER_INFO* adapter = buffer.data(); adapter != nullptr; adapter = adapter->Next) {
        // Only six-byte hardware addresses are kept.
        if (adapter->AddressLength != kHardwareAddressBytes) continue;
        uint8_t bytes[kHardwareAddressBytes];
        std::memcpy(bytes, adapter->Address, kHardwareAddressBytes);
        std::string address = FormatHardwareAddress(bytes);
        if (!address.empty()) found.push_back({std::move(address), BusOfAdapter(adapter->AdapterName)});
    }
    return found;
}

// Short-circuits: the registry is read only when the processor test finds no virtual machine.
bool IsVirtualMachine() { return HypervisorIsVirtualMachine() || FirmwareIsVirtualMachine(); }

std::string ComputeDeviceIdentity() {
    try {
        // On a virtual machine the device list is left empty, so only IP adapters compete.
        const std::vector<AdapterCandidate> devices =
            IsVirtualMachine() ? std::vector<AdapterCandidate>{} : ListDeviceCandidates();
        return ChooseDeviceIdentity(devices, ListAdapterCandidates());
    } catch (...) {
        return {};
    }
}

std::string GetDeviceIdentity() {
    // A function-local static is initialised once, and concurrent first calls wait for that one
    // computation; each call returns a copy.
    static const std::string identity = ComputeDeviceIdentity();
    return identity;
}
