/*
 * Tests how the proxy for one target address is found from the user's system settings, and how
 * proxy and DNS switches are stored and logged in the shared network record. Each test applies a
 * manual proxy list or an auto-config script URL through a UserProxySettings object whose scope
 * bounds the setting, then calls Discover. Discover runs DiscoverSystemProxy on a config prefilled
 * with sentinel values, so a test can see which fields discovery wrote. WinHttpAnswer asks WinHTTP
 * directly about the same script and only supplies a failure message. The last test feeds
 * RecordProxy and RecordDns through a recording logger and checks what is stored and what is
 * logged.
 */
#include "net/NetworkSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "net/WinHttpHandle.h"
#include "tests/net/UserProxySettings.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/RecordingLogger.h"

namespace {

using namespace netpeers;

// The address whose proxy the tests ask for.
constexpr char kTarget[] = "http://127.0.4.1";

class NetworkSettingsTest : public cloud::CloudTest {
protected:
    // The sentinel type 1, host "stale" and port 1 show which fields discovery overwrote: a direct
    // answer sets the type to 0 and leaves the host alone.
    ProxyConfig Discover() {
        ProxyConfig proxy{1, "stale", 1};
        DiscoverSystemProxy(kTarget, proxy);
        return proxy;
    }

    // What WinHTTP itself answers for the script: once seen in a full run,
    // the proxy script's answer was lost. WinHTTP keeps a script's download,
    // or its failure, for a minute, so asked right after it tells which.
    static std::string WinHttpAnswer(const wchar_t* scriptUrl) {
        const WinHttpFunctions& winHttp = GetWinHttp();
        // A session of its own, using WinHTTP's default proxy settings, so the script is fetched
        // the same way discovery fetches it.
        const WinHttpHandle session(winHttp.open(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                                 WINHTTP_NO_PROXY_BYPASS, 0));
        // Only the given script URL is used, with no auto-detection, so the answer concerns that
        // script alone.
        WINHTTP_AUTOPROXY_OPTIONS options{};
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptUrl;
        WINHTTP_PROXY_INFO info{};
        // Widens the ASCII target one byte per character; sizeof counts the terminating null,
        // hence the minus one, so the 16-character address gives a 16-character wide string.
        const std::wstring target(kTarget, kTarget + sizeof kTarget - 1);
        // GetLastError is read at once, before any other call can overwrite it.
        if (!winHttp.getProxyForUrl(session.Get(), target.c_str(), &options, &info))
            return "WinHttpGetProxyForUrl failed with error " + std::to_string(::GetLastError());
        // The answer is built before the strings are freed, because only the access type is kept.
        const std::string answer = "access type " + std::to_string(info.dwAccessType);
        // WinHTTP allocates the proxy and bypass strings for the caller, who must release them
        // with GlobalFree.
        if (info.lpszProxy != nullptr) ::GlobalFree(info.lpszProxy);
        if (info.lpszProxyBypass != nullptr) ::GlobalFree(info.lpszProxyBypass);
        return answer;
    }
};

// `user` lives to the end of the test, so discovery sees the list; only the http= entry counts,
// split at its colon into host and port.
TEST_F(NetworkSettingsTest, ManualListNamesTheHttpProxy) {
    const auto user = UserProxySettings::ManualList("http=proxy1:8080;https=proxy2:8443");
    const ProxyConfig proxy = Discover();
    EXPECT_EQ(proxy.type, 1);
    EXPECT_EQ(proxy.host, "proxy1");
    EXPECT_EQ(proxy.port, 8080);
}

// First with no settings applied, then with a list that names other schemes but not http; both
// give a direct answer.
TEST_F(NetworkSettingsTest, NoSettingsOrOnlyOtherSchemesGoDirect) {
    EXPECT_EQ(Discover().type, 0);
    const auto user = UserProxySettings::ManualList("https=proxy2:8443;socks=s:1080");
    const ProxyConfig proxy = Discover();
    EXPECT_EQ(proxy.type, 0);
    EXPECT_EQ(proxy.host, "stale");  // only a found proxy changes host and port
}

// The inner block ends the direct script's settings before the proxying script is applied.
TEST_F(NetworkSettingsTest, AutoConfigScriptDecides) {
    {
        const auto user = UserProxySettings::AutoConfig("http://127.0.4.1:18480/pac-direct/proxy.pac");
        EXPECT_EQ(Discover().type, 0);
    }
    const auto user = UserProxySettings::AutoConfig("http://127.0.4.1:18480/pac-proxy/proxy.pac");
    const ProxyConfig proxy = Discover();
    // gtest evaluates the streamed message only when the check fails, so WinHttpAnswer runs only
    // then.
    EXPECT_EQ(proxy.type, 1) << WinHttpAnswer(L"http://127.0.4.1:18480/pac-proxy/proxy.pac");
    EXPECT_EQ(proxy.host, kProxyHost);
    EXPECT_EQ(proxy.port, kTunnelProxyPort);
}

// Two switches of each kind give two events in all: the first of each kind is logged, the second
// is only stored.
TEST_F(NetworkSettingsTest, EachKindOfSwitchIsReportedOnceAndAlwaysStored) {
    RecordingLogger logger;
    RecordProxy(ProxyConfig{1, "proxy1", 8080}, &logger);
    RecordProxy(ProxyConfig{0, "", 0}, &logger);
    RecordDns(DnsConfig{1, "127.0.0.8"}, &logger);
    RecordDns(DnsConfig{1, "127.0.0.9"}, &logger);

    // The record holds the last value of each kind, while the log holds the first.
    EXPECT_EQ(GetNetworkRecord().GetProxy().type, 0);
    EXPECT_EQ(GetNetworkRecord().GetDns().server, "127.0.0.9");
    ASSERT_EQ(logger.events.size(), 2u);
    for (const auto& event : logger.events)
        EXPECT_EQ(event.name, "vNetworkCheck");
    // conn_type carries the proxy's type in the first event and the DNS mode in the second, which
    // are 1 in both.
    EXPECT_EQ(logger.events[0].texts.at("network_type"), "网络代理");
    EXPECT_EQ(logger.events[0].ints.at("conn_type"), 1);
    EXPECT_EQ(logger.events[0].texts.at("host_name"), "proxy1");
    EXPECT_EQ(logger.events[1].texts.at("network_type"), "DNS解析");
    EXPECT_EQ(logger.events[1].ints.at("conn_type"), 1);
    EXPECT_EQ(logger.events[1].texts.at("host_name"), "127.0.0.8");
}

}  // namespace
