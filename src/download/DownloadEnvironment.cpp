/*
 * Fills every unset member of a DownloadEnvironment from the process-wide services and the
 * configured endpoints, so the installer can pass an empty one while tests pass their own. The CDN
 * fallback address is built from the CDN host, the port when it is not HTTP's default, the
 * fallback path head, the application id and the path tail.
 */
#include "download/DownloadEnvironment.h"

#include "EndpointConfig.h"
#include "core/AppInfo.h"
#include "core/CacheConfig.h"
#include "download/DownloadConstants.h"
#include "report/AppId.h"
#include "report/LoggerServer.h"
#include "server/PkgInfo.h"
#include "sys/PackageFolder.h"
#include "sys/TextOps.h"

namespace {

constexpr uint16_t kDefaultHttpPort = 80;

// Written with the https scheme as the vendor publishes it; the engine
// fetches it over plain HTTP like every other address.
std::string CdnFallbackUrl() {
    std::string url = "https://";
    url += endpoints::kCdnHost;
    // The port is written only when it differs from 80: a port of 8080 gives the host followed by
    // ":8080".
    if (endpoints::kHttpPort != kDefaultHttpPort) url += ":" + FormatInt64(endpoints::kHttpPort);
    return url + dl::kCdnFallbackPathHead + kAppId + dl::kCdnFallbackPathTail;
}

}  // namespace

DownloadEnvironment WithProcessDefaults(DownloadEnvironment env) {
    // A member counts as unset when it is null, empty or zero, so a zero port or wait cannot be
    // asked for and becomes the default.
    if (env.pkgInfo == nullptr) env.pkgInfo = GetPkgInfo();
    if (env.logger == nullptr) env.logger = GetLoggerServer();
    if (env.cache == nullptr) env.cache = &GetCacheConfig();
    if (env.appInfo == nullptr) env.appInfo = GetAppInfo();
    if (env.packageFolderBase.empty()) env.packageFolderBase = DefaultPackageFolderBase();
    if (env.cdnFallbackUrl.empty()) env.cdnFallbackUrl = CdnFallbackUrl();
    if (env.probeHosts.empty()) env.probeHosts = {endpoints::kSupportHost, endpoints::kGatewayFallbackIp};
    if (env.probePort == 0) env.probePort = endpoints::kHttpPort;
    if (env.pkgInfoWaitMs == 0) env.pkgInfoWaitMs = dl::kPkgInfoWaitMs;
    return env;
}
