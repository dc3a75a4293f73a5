/*
 * Finds the current user's HTTP proxy through a WinHTTP that is loaded at run time, and keeps the
 * process-wide proxy and DNS record. DiscoverSystemProxy reads the user's Internet settings. When
 * they name an auto-configuration script, it asks that script about the given URL and never looks
 * at the manual list; otherwise it parses the manual list. The record's getters and setters copy
 * one value under its lock. RecordProxy and RecordDns store under the same lock, and the first
 * call of each also sends one network-check event.
 */
#include "net/NetworkSettings.h"

#include <winsock2.h>

#include <windows.h>
#include <winhttp.h>

#include "net/ProxyList.h"
#include "net/WinHttpHandle.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "sys/TextEncoding.h"

namespace {

// The strings WinHttpGetIEProxyConfigForCurrentUser hands out, freed with GlobalFree.
class IeProxyConfig {
public:
    // When the export is missing, config_ keeps its value-initialized nulls, so Get then reports
    // no settings at all.
    IeProxyConfig() {
        if (const auto read = GetWinHttp().getIeProxyConfig) read(&config_);
    }
    // Each of the three strings has one owner; copying is deleted so that no second copy frees
    // them again.
    ~IeProxyConfig() {
        Free(config_.lpszAutoConfigUrl);
        Free(config_.lpszProxy);
        Free(config_.lpszProxyBypass);
    }
    IeProxyConfig(const IeProxyConfig&) = delete;
    IeProxyConfig& operator=(const IeProxyConfig&) = delete;
    const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& Get() const { return config_; }

private:
    static void Free(LPWSTR text) {
        if (text != nullptr) ::GlobalFree(text);
    }
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config_{};
};

// A null list leaves proxy as it was. The wide text is converted to UTF-8 before ParseProxyList
// sees it.
void ParseWideProxyList(const wchar_t* list, ProxyConfig& proxy) {
    if (list != nullptr) ParseProxyList(WideToUtf8(list), proxy);
}

void AskAutoConfigScript(const std::string& url, const wchar_t* scriptUrl, ProxyConfig& proxy) {
    const WinHttpFunctions& winHttp = GetWinHttp();
    if (winHttp.open == nullptr || winHttp.getProxyForUrl == nullptr) return;
    WINHTTP_PROXY_INFO info{};
    {
        // The session lives in this inner scope, so its handle is closed before the returned proxy
        // strings are parsed and freed below.
        const WinHttpHandle session(winHttp.open(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
        if (!session) return;
        WINHTTP_AUTOPROXY_OPTIONS options{};
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptUrl;
        options.fAutoLogonIfChallenged = TRUE;
        const std::wstring wideUrl = AnsiToWide(url);
        // Any early return leaves proxy untouched, which after DiscoverSystemProxy means type 0.
        if (!winHttp.getProxyForUrl(session.Get(), wideUrl.c_str(), &options, &info)) return;
    }
    // Only a named proxy is parsed; a direct answer keeps type 0.
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) ParseWideProxyList(info.lpszProxy, proxy);
    // Both strings are freed whatever the access type was.
    if (info.lpszProxy != nullptr) ::GlobalFree(info.lpszProxy);
    if (info.lpszProxyBypass != nullptr) ::GlobalFree(info.lpszProxyBypass);
}

void ReportSwitch(ILoggerServer* logger, const char* networkType, int connType, const std::string& hostName) {
    if (logger == nullptr) logger = GetLoggerServer();
    if (logger == nullptr) return;
    // Clearing first keeps properties of an earlier event out of this one.
    logger->ClearProperties();
    logger->SetStringProperty(catalogue::prop::kNetworkType, networkType);
    logger->SetIntProperty(catalogue::prop::kConnType, connType);
    logger->SetStringProperty(catalogue::prop::kHostName, hostName.c_str());
    logger->SendEvent(catalogue::event::kNetworkCheck);
}

}  // namespace

void DiscoverSystemProxy(const std::string& url, ProxyConfig& proxy) {
    // Reset first, so every path that finds nothing ends with type 0.
    proxy.type = 0;
    const IeProxyConfig user;
    // A script URL wins even when the script names no proxy; the manual list is then ignored.
    if (user.Get().lpszAutoConfigUrl != nullptr) {
        AskAutoConfigScript(url, user.Get().lpszAutoConfigUrl, proxy);
        return;
    }
    ParseWideProxyList(user.Get().lpszProxy, proxy);
}

ProxyConfig CNetworkRecord::GetProxy() {
    CXMutexLock hold(lock_);
    return proxy_;
}

void CNetworkRecord::SetProxy(const ProxyConfig& value) {
    CXMutexLock hold(lock_);
    proxy_ = value;
}

DnsConfig CNetworkRecord::GetDns() {
    CXMutexLock hold(lock_);
    return dns_;
}

void CNetworkRecord::SetDns(const DnsConfig& value) {
    CXMutexLock hold(lock_);
    dns_ = value;
}

CNetworkRecord& GetNetworkRecord() {
    // The static pointer is initialized once even under concurrent first calls, and the object is
    // never deleted.
    static CNetworkRecord* const record = new CNetworkRecord;
    return *record;
}

void RecordProxy(const ProxyConfig& proxy, ILoggerServer* logger) {
    CNetworkRecord& record = GetNetworkRecord();
    CXMutexLock hold(record.lock_);
    // The check and the event happen under the record's lock, so two threads storing at once send
    // only one event; every call still stores the value.
    if (!record.proxyReported_) {
        ReportSwitch(logger, catalogue::value::kNetworkProxy, proxy.type, proxy.host);
        record.proxyReported_ = true;
    }
    record.proxy_ = proxy;
}

void RecordDns(const DnsConfig& dns, ILoggerServer* logger) {
    CNetworkRecord& record = GetNetworkRecord();
    CXMutexLock hold(record.lock_);
    // Same rule as for the proxy, with its own flag: the first DNS store reports even after a
    // proxy report.
    if (!record.dnsReported_) {
        ReportSwitch(logger, catalogue::value::kNetworkDns, dns.mode, dns.server);
        record.dnsReported_ = true;
    }
    record.dns_ = dns;
}
