// Feeds arbitrary candidate lists to the choice of the device identity and
// checks that it picks a candidate of the best bus present, device list first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/DeviceIdentityChoice.h"

namespace {

// Each record is the raw bytes of one hardware address followed by one flags byte; a tail shorter
// than a record is never read.
constexpr size_t kRecordBytes = kHardwareAddressBytes + 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int32_t bus = BusOfInstanceId(text);
    if (bus < kBusPci || bus > kBusOther) __builtin_trap();
    NamesVirtualMachine(text);
    IsVirtualMachineHypervisor(text);

    std::vector<AdapterCandidate> lists[2];
    // Values one past every real bus and list mean no non-empty candidate yet; a lower bus value
    // wins, and on equal buses list 0 beats list 1.
    int32_t best = kBusOther + 1;
    int bestList = 2;
    for (size_t at = 0; at + kRecordBytes <= size; at += kRecordBytes) {
        uint8_t address[kHardwareAddressBytes];
        for (size_t i = 0; i < kHardwareAddressBytes; ++i)
            address[i] = data[at + i];
        const uint8_t flags = data[at + kHardwareAddressBytes];
        // The two low flag bits add 0 to 3 to kBusPci and bit 2 picks the list, so flags 0x06 give
        // bus kBusPci + 2 in list 1.
        const AdapterCandidate candidate{FormatHardwareAddress(address), kBusPci + (flags & 3)};
        const int list = (flags >> 2) & 1;
        if (!candidate.address.empty() && candidate.address.size() != 17) __builtin_trap();
        if (!candidate.address.empty() && (candidate.bus < best || (candidate.bus == best && list < bestList))) {
            best = candidate.bus;
            bestList = list;
        }
        lists[list].push_back(candidate);
    }
    const std::string chosen = ChooseDeviceIdentity(lists[0], lists[1]);
    // An empty choice must mean there is no non-empty candidate in either list.
    if (chosen.empty() != (bestList == 2)) __builtin_trap();
    if (chosen.empty()) return 0;
    // The chosen address must be the first non-empty candidate of the best bus in the winning
    // list.
    for (const AdapterCandidate& candidate : lists[bestList]) {
        if (candidate.bus != best || candidate.address.empty()) continue;
        if (candidate.address != chosen) __builtin_trap();
        return 0;
    }
    __builtin_trap();
}
