// Feeds arbitrary bytes to the gateway reply parsers; any failure must be a
// CorvanError, and a banner address that splits has a host and a path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/GatewayReply.h"
#include "sys/CorvanError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        PkgRecord record = ParsePkgInfoReply(body);
        OrderDownloadEntries(record.entries);
        if (record.size == 0 || record.installationSize == 0) __builtin_trap();
    } catch (const CorvanError&) {
    }
    try {
        ParseServerInfoReply(body);
    } catch (const CorvanError&) {
    }
    BannerAddress address;
    if (SplitBannerAddress(ParseBannerReply(body), address) || SplitBannerAddress(body, address)) {
        if (address.host.empty() || address.path.empty() || address.path[0] != '/' || address.port == 0) {
            __builtin_trap();
        }
    }
    return 0;
}
