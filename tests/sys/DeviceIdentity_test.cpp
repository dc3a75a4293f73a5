/*
 * Checks that the live candidate queries return well-formed addresses and bus values in range. It
 * then checks that ComputeDeviceIdentity and GetDeviceIdentity both agree with
 * ChooseDeviceIdentity fed those same lists. On a virtual machine the device list is dropped
 * before choosing.
 */
#include "sys/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// The harness's private network holds nothing but loopback, which the IP
// configuration does not list: there the identity degrades to the empty text.
TEST(DeviceIdentity, TheSystemQueriesFeedTheChoice) {
    const std::vector<AdapterCandidate> devices = ListDeviceCandidates();
    const std::vector<AdapterCandidate> adapters = ListAdapterCandidates();
    const std::regex address("[0-9A-F]{2}(-[0-9A-F]{2}){5}");
    for (const std::vector<AdapterCandidate>* list : {&devices, &adapters}) {
        for (const AdapterCandidate& candidate : *list) {
            EXPECT_TRUE(std::regex_match(candidate.address, address)) << candidate.address;
            EXPECT_NE(candidate.address, "00-00-00-00-00-00");
            // The bus range check relies on kBusPci and kBusOther being the lowest and highest bus
            // values.
            EXPECT_GE(candidate.bus, kBusPci);
            EXPECT_LE(candidate.bus, kBusOther);
        }
    }
    const std::string expected =
        ChooseDeviceIdentity(IsVirtualMachine() ? std::vector<AdapterCandidate>{} : devices, adapters);
    EXPECT_EQ(ComputeDeviceIdentity(), expected);
    // Called twice: repeated calls must keep returning the same text.
    EXPECT_EQ(GetDeviceIdentity(), expected);
    EXPECT_EQ(GetDeviceIdentity(), expected);
    if (std::getenv("TARVEL_IN_NETNS") != nullptr) {
        EXPECT_TRUE(adapters.empty());
        EXPECT_EQ(GetDeviceIdentity(), "");
    }
}

}  // namespace
