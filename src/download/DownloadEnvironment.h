// What the download classes reach outside themselves: the package
// information, the event logger, the cache record, the installed-product
// lookup, the package folder, the fixed addresses and how long the URL
// query waits for the package information. The installer takes the
// process-wide services and the configured values; tests hand in their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCacheConfig;
class IAppInfo;
class ILoggerServer;
class IPkgInfo;

struct DownloadEnvironment {
    IPkgInfo* pkgInfo = nullptr;
    ILoggerServer* logger = nullptr;
    CCacheConfig* cache = nullptr;
    IAppInfo* appInfo = nullptr;
    // Where the installer-only package folder is made or found (sys/PackageFolder.h).
    std::wstring packageFolderBase;
    std::string cdnFallbackUrl;
    // Asked in turn while the package information is pending.
    std::vector<std::string> probeHosts;
    uint16_t probePort = 0;
    // Milliseconds before the URL query gives up on a pending package
    // information and turns to the CDN fallback.
    uint32_t pkgInfoWaitMs = 0;
};

// env with every unset member taken from the process-wide services and the
// configured endpoints.
DownloadEnvironment WithProcessDefaults(DownloadEnvironment env);
