/*
 * Table tests for the pure choice of a device identity from two lists of adapter candidates, and
 * for the helpers that feed it: address formatting, bus classification of a device instance id,
 * and recognition of a hypervisor signature or a firmware maker's name. Each AdapterCandidate
 * pairs an address text with a bus value. The cases fix the precedence: PCI and ISA before USB,
 * and USB before other buses. On the same bus the device list comes before the adapter list, then
 * discovery order decides, and candidates with an empty address are skipped.
 */
#include "sys/DeviceIdentityChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Candidates = std::vector<AdapterCandidate>;

TEST(DeviceIdentityChoice, PhysicalBusesWinInOrderDeviceListFirst) {
    // The middle byte pair tells device-list entries (01) from adapter-list entries (02), so each
    // expected address shows which candidate won.
    const AdapterCandidate pciDevice{"00-00-00-00-01-01", kBusPci};
    const AdapterCandidate pciAdapter{"00-00-00-00-02-01", kBusPci};
    const AdapterCandidate isaAdapter{"00-00-00-00-02-02", kBusIsa};
    const AdapterCandidate usbDevice{"00-00-00-00-01-03", kBusUsb};
    const AdapterCandidate usbAdapter{"00-00-00-00-02-03", kBusUsb};
    const AdapterCandidate virtualDevice{"00-00-00-00-01-04", kBusOther};
    const AdapterCandidate virtualAdapter{"00-00-00-00-02-04", kBusOther};
    struct Case {
        const char* what;
        Candidates devices;
        Candidates adapters;
        std::string expected;
    };
    // In the third case the device list holds only a USB entry, while the adapter list holds a PCI
    // one after a USB one. Bus rank therefore overrides both list and position, and the PCI
    // adapter is expected.
    const Case cases[] = {
        {"PCI Ethernet beats a USB wireless adapter listed first", {usbDevice, pciDevice}, {}, pciDevice.address},
        {"the device list wins on the same bus", {pciDevice}, {pciAdapter}, pciDevice.address},
        {"a PCI adapter beats a USB device", {usbDevice}, {usbAdapter, pciAdapter}, pciAdapter.address},
        {"ISA before USB across the lists", {usbDevice}, {isaAdapter}, isaAdapter.address},
        {"a virtual adapter only after every bus adapter",
         {virtualDevice},
         {virtualAdapter, usbAdapter},
         usbAdapter.address},
        {"virtual device before virtual adapter", {virtualDevice}, {virtualAdapter}, virtualDevice.address},
        {"first candidate of its bus in discovery order", {}, {virtualAdapter, virtualDevice}, virtualAdapter.address},
        {"an empty device list (virtual machine)", {}, {usbAdapter}, usbAdapter.address},
        {"an address-less candidate never wins", {{"", kBusPci}}, {usbAdapter}, usbAdapter.address},
        {"nothing at all", {}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDeviceIdentity(c.devices, c.adapters), c.expected) << c.what;
}

TEST(DeviceIdentityChoice, AddressTextAndBus) {
    // Mixed-case input bytes come out as upper-case hex pairs joined by hyphens, and an all-zero
    // address formats as the empty text.
    const uint8_t address[kHardwareAddressBytes] = {0x00, 0x1a, 0x2B, 0xc3, 0xFF, 0x09};
    EXPECT_EQ(FormatHardwareAddress(address), "00-1A-2B-C3-FF-09");
    const uint8_t zero[kHardwareAddressBytes] = {};
    EXPECT_EQ(FormatHardwareAddress(zero), "");

    struct Case {
        const char* instanceId;
        int32_t bus;
    };
    // Only an exact upper-case prefix before the first backslash decides the bus; lower case, a
    // truncated prefix, ROOT or empty text all fall back to kBusOther.
    const Case cases[] = {
        {"PCI\\VEN_8086&DEV_15B8\\3&11583659&0&FE", kBusPci},
        {"ISA\\PNP0A03", kBusIsa},
        {"USB\\VID_0BDA&PID_8153\\000001", kBusUsb},
        {"ROOT\\NET\\0000", kBusOther},
        {"pci\\ven_8086", kBusOther},  // the registry's text is compared as it stands
        {"PC", kBusOther},
        {"", kBusOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusOfInstanceId(c.instanceId), c.bus) << c.instanceId;
}

TEST(DeviceIdentityChoice, VirtualMachineSigns) {
    EXPECT_TRUE(IsVirtualMachineHypervisor("VMwareVMware"));
    // The explicit length 12 keeps the three trailing nulls, which a plain literal would cut off
    // at the first one.
    EXPECT_TRUE(IsVirtualMachineHypervisor(std::string("KVMKVMKVM\0\0\0", 12)));
    EXPECT_TRUE(IsVirtualMachineHypervisor("VBoxVBoxVBox"));
    EXPECT_FALSE(IsVirtualMachineHypervisor("Microsoft Hv"));
    EXPECT_FALSE(IsVirtualMachineHypervisor(""));

    // The empty name, like the empty signature above, never counts as a virtual machine.
    EXPECT_TRUE(NamesVirtualMachine("Virtual Machine"));
    EXPECT_TRUE(NamesVirtualMachine("innotek GmbH"));
    EXPECT_TRUE(NamesVirtualMachine("QEMU"));
    EXPECT_TRUE(NamesVirtualMachine("VMware, Inc."));
    EXPECT_FALSE(NamesVirtualMachine("Dell Inc."));
    EXPECT_FALSE(NamesVirtualMachine("Microsoft Corporation"));
    EXPECT_FALSE(NamesVirtualMachine(""));
}

}  // namespace
