/*
 * Compares dot-separated version strings part by part as integers and returns true only when the
 * server's version is strictly ahead.
 */
#include "app/VersionOrder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sys/TextOps.h"

bool ServerVersionIsNewer(std::string_view server, std::string_view installed) {
    const std::vector<std::string> serverParts = SplitAny(server, ".");
    const std::vector<std::string> installedParts = SplitAny(installed, ".");
    const size_t common = std::min(serverParts.size(), installedParts.size());
    for (size_t i = 0; i < common; ++i) {
        const int64_t offered = ParseInt64(serverParts[i]);
        const int64_t present = ParseInt64(installedParts[i]);
        // The first differing part decides, e.g. "2.10" over "2.9" is newer; equal prefixes such
        // as "1.2" against "1.2.1" count as not newer.
        if (offered != present) return offered > present;
    }
    return false;
}
