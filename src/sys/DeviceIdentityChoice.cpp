/*
 * Holds the platform-free rules of the identity choice: bus codes from instance-id prefixes,
 * address text, the bus-ordered pick between the two candidate lists, and matching of hypervisor
 * and firmware texts against fixed lists of virtual-machine names. None of the functions keeps
 * state between calls.
 */
#include "sys/DeviceIdentityChoice.h"

#include <cstdio>

#include "sys/TextOps.h"

namespace {

constexpr size_t kBusPrefixChars = 3;

// Matched as prefixes of the twelve-character signature, so an entry shorter than twelve also
// matches a signature with trailing bytes after it.
constexpr std::string_view kVirtualMachineHypervisors[] = {
    "VMwareVMware", "VBoxVBoxVBox", "KVMKVMKVM",   "XenVMMXenVMM", "prl hyperv",
    " lrpepyh  vr", "TCGTCGTCGTCG", "bhyve bhyve", "ACRNACRNACRN", "QNXQVMBSQG",
};

// Upper case, as ToUpperAscii gives it.
constexpr std::string_view kVirtualMachineFirmware[] = {
    "VMWARE", "VIRTUALBOX", "INNOTEK", "QEMU", "KVM", "XEN", "PARALLELS", "BOCHS", "VIRTUAL MACHINE",
};

// A prefix longer than the text never matches, since substr stops at the text's end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

int32_t BusOfInstanceId(std::string_view instanceId) {
    // substr stops at the end, so text shorter than three characters is compared whole and falls
    // to kBusOther; the comparison is case-sensitive.
    const std::string_view prefix = instanceId.substr(0, kBusPrefixChars);
    if (prefix == "PCI") return kBusPci;
    if (prefix == "ISA") return kBusIsa;
    if (prefix == "USB") return kBusUsb;
    return kBusOther;
}

std::string FormatHardwareAddress(const uint8_t (&bytes)[kHardwareAddressBytes]) {
    bool zero = true;
    for (uint8_t byte : bytes)
        zero = zero && byte == 0;
    // An all-zero address gives empty text, which callers treat as no candidate.
    if (zero) return {};
    // Eighteen bytes hold seventeen characters plus the terminator;
    // {0x00,0x1A,0x2B,0x3C,0x4D,0x5E} gives "00-1A-2B-3C-4D-5E".
    char text[3 * kHardwareAddressBytes] = {};
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    return text;
}

std::string ChooseDeviceIdentity(const std::vector<AdapterCandidate>& devices,
                                 const std::vector<AdapterCandidate>& adapters) {
    // Bus codes run consecutively from kBusPci to kBusOther; with a device on USB and an adapter
    // on PCI, the adapter wins because PCI is tried first in both lists.
    for (int32_t bus = kBusPci; bus <= kBusOther; ++bus) {
        for (const std::vector<AdapterCandidate>* list : {&devices, &adapters}) {
            for (const AdapterCandidate& candidate : *list) {
                // A candidate with an empty address is passed over.
                if (candidate.bus == bus && !candidate.address.empty()) return candidate.address;
            }
        }
    }
    return {};
}

bool IsVirtualMachineHypervisor(std::string_view vendorSignature) {
    for (std::string_view known : kVirtualMachineHypervisors) {
        if (StartsWith(vendorSignature, known)) return true;
    }
    return false;
}

bool NamesVirtualMachine(std::string_view firmwareText) {
    // A substring match anywhere in the upper-cased text, so "Virtual Machine" in any case
    // matches.
    const std::string upper = ToUpperAscii(firmwareText);
    for (std::string_view known : kVirtualMachineFirmware) {
        if (upper.find(known) != std::string::npos) return true;
    }
    return false;
}
