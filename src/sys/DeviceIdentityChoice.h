// Which network adapter names the machine: the candidates that the device
// and adapter queries found, the fixed order that picks one of them, and the
// texts that give a virtual machine away. Platform-free: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bus an adapter sits on, from its Plug and Play instance id; lower codes
// are preferred, since virtual adapters hang off no real bus.
enum AdapterBus : int32_t { kBusPci = 1, kBusIsa = 2, kBusUsb = 3, kBusOther = 4 };

struct AdapterCandidate {
    std::string address;  // "%02X-%02X-%02X-%02X-%02X-%02X"
    int32_t bus = kBusOther;
};

inline constexpr size_t kHardwareAddressBytes = 6;

// By the first three characters as they stand ("PCI", "ISA", "USB"); any
// other text is kBusOther.
int32_t BusOfInstanceId(std::string_view instanceId);

// The six bytes as upper-case hexadecimal pairs joined by hyphens; empty for
// the all-zero address, which names no adapter.
std::string FormatHardwareAddress(const uint8_t (&bytes)[kHardwareAddressBytes]);

// Bus by bus from PCI to the rest, the device list before the adapter list
// on each bus, the first candidate of a list on that bus; empty when there is
// none.
std::string ChooseDeviceIdentity(const std::vector<AdapterCandidate>& devices,
                                 const std::vector<AdapterCandidate>& adapters);

// The twelve-character vendor signature a hypervisor reports to the
// processor's identification query names a virtual machine's host. Windows
// itself runs above its own hypervisor when virtualization-based security is
// on, so that hypervisor's signature proves nothing.
bool IsVirtualMachineHypervisor(std::string_view vendorSignature);

// The firmware's system manufacturer or product name is that of a virtual
// machine (any case).
bool NamesVirtualMachine(std::string_view firmwareText);
