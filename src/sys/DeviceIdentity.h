// The machine's identity for the welcome address and the attribution report:
// the hardware address of one network adapter, those on a physical bus
// first. Nothing here throws or reports; a failing system call only removes
// a candidate or empties a list.
//
// Threading: GetDeviceIdentity computes the text once, on its first call (the
// finish step, on the user-interface thread, before the attribution report
// starts); later calls from any thread only read it.
#pragma once

#include <string>
#include <vector>

#include "sys/DeviceIdentityChoice.h"

// "%02X-%02X-%02X-%02X-%02X-%02X", or empty when no adapter qualifies; never
// changes once computed.
std::string GetDeviceIdentity();

// One computation, uncached: the device list unless IsVirtualMachine, the
// adapter list, and the choice between them.
std::string ComputeDeviceIdentity();

// Network adapters that the device installation interface knows with a
// location on a bus, with the address their driver reports.
std::vector<AdapterCandidate> ListDeviceCandidates();
// Adapters of the IP configuration, with the bus their registry entry names.
std::vector<AdapterCandidate> ListAdapterCandidates();

// Either test reports a virtual machine: the hypervisor's vendor signature
// that the processor reports, or the firmware's system manufacturer and
// product name in the registry.
bool IsVirtualMachine();
