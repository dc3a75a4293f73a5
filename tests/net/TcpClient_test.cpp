/*
 * Tests CTCPClient and CTCPHttp against local servers from the cloud fixture: stop requests, proxy
 * handshakes, tunnelling, falling back to the system proxy, absolute-form forwarding, socket
 * time-outs and name resolution. ProbeClient exposes protected members, so a test can make a
 * single connection attempt or read socket options. StoppableGet runs a GET on its own thread, so
 * that the test thread can stop it partway through. Tests share state through GetNetworkRecord: a
 * proxy found after a failed direct connection is stored there, and the next client starts with
 * it. Failures are compared as the text that FailureOf returns, which is empty on success.
 */
#include "net/TcpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/TcpHttp.h"
#include "sys/CorvanBasedThread.h"
#include "tests/net/UserProxySettings.h"
#include "tests/support/LocalCloud.h"

namespace {

using namespace netpeers;

// Reaches the single connection attempt and the socket, which Connect hides.
class ProbeClient : public CTCPClient {
public:
    using CTCPClient::ConnectOnce;
    using CTCPClient::SetDns;
    using CTCPClient::SetProxy;
    using CTCPClient::Socket;

    // Winsock keeps these time-outs as a DWORD count of milliseconds, so the value read compares
    // directly with what SetTimeouts was given.
    int32_t SocketTimeout(int option) const {
        DWORD value = 0;
        int size = sizeof value;
        ::getsockopt(Socket(), SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size);
        return static_cast<int32_t>(value);
    }
};

// Type 1 is the kind these tests see sending CONNECT; type 2 appears once a proxy has refused the
// tunnel, and type 3 is refused as unsupported.
ProxyConfig HttpProxy(const char* host, uint16_t port) { return ProxyConfig{1, host, port}; }

// One GET on its own thread, whose client watches the thread's stop request;
// its time-outs are far longer than any test waits.
class StoppableGet final : public CCorvanBasedThread {
public:
    // The thread starts in the constructor, so the GET is already under way when the object
    // exists; the three pointers are kept, not copied, and must outlive the thread.
    StoppableGet(const char* host, uint16_t port, const char* path) : host_(host), port_(port), path_(path) {
        StartThread();
    }
    // Stopping and waiting here means the thread never outlives the members that Run reads.
    ~StoppableGet() override { StopAndWait(); }
    void Stop() { StopAndWait(); }
    // The client watches the thread's stop request, so a stop ends a blocked connect or read; the
    // results become readable only after StopAndWait has returned.
    uint32_t Run() override {
        CTCPHttp http(host_, port_);
        http.SetTimeouts(kLongMs, kLongMs);
        http.WatchStop(StopRequest());
        failure = FailureOf([&] { http.Get(path_, ""); });
        connectFailures = http.ConnectFailures();
        return 0;
    }
    std::string failure;
    // -1 until Run has finished, so a thread that never ran cannot pass the check for 0.
    int32_t connectFailures = -1;

private:
    // Thirty seconds, so that only the stop, never a time-out, can end the wait within the one
    // second the test allows.
    static constexpr int32_t kLongMs = 30000;
    const char* host_;
    uint16_t port_;
    const char* path_;
};

class TcpClientTest : public cloud::CloudTest {};

TEST_F(TcpClientTest, AStopEndsAConnectOrAReadWithinASecond) {
    struct Case {
        uint16_t port;
        const char* host;
        const char* path;
    } cases[] = {
        {kLateProxyPort, kProxyHost, "/ok5/never-connected"},  // the handshake never completes
        {kHttpPort, kHttpHost, "/stall/stopped"},              // the reply stops after its first line
    };
    for (const Case& c : cases) {
        StoppableGet get(c.host, c.port, c.path);
        // The server records the request before it stalls, so the client is known to be blocked in
        // its read when it is stopped; the wait gives up after 10000 ms.
        if (c.port == kHttpPort) {
            ASSERT_TRUE(WaitUntil([&] { return !Recorded(c.path).empty(); }, 10000));
        } else {
            ::Sleep(300);  // well into the handshake, though a stop before it must end it as well
        }
        // The clock starts just before the stop, so only the time the stop takes is measured.
        const auto start = std::chrono::steady_clock::now();
        get.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
        EXPECT_EQ(get.failure, "Stop requested") << c.path;
        // A stopped client looks for no proxy and tries no second connection.
        EXPECT_EQ(get.connectFailures, 0) << c.path;
    }
}

// The proxy's port is streamed with each check, so a failure names its case.
TEST_F(TcpClientTest, ProxyHandshakeOutcomes) {
    struct Case {
        ProxyConfig proxy;
        const char* failure;
    } cases[] = {
        {HttpProxy(kProxyHost, kTunnelProxyPort), ""},
        {HttpProxy(kProxyHost, kRefusingProxyPort), "Proxy failed"},  // 407
        {HttpProxy(kProxyHost, kShortProxyPort), "Proxy failed"},     // 11 characters or fewer
        {HttpProxy(kProxyHost, kLateProxyPort), "Can't connect proxy server"},
        {HttpProxy(kProxyHost, kDeadPort), "Can't connect proxy server"},
        {ProxyConfig{3, kProxyHost, kTunnelProxyPort}, "Proxy not support"},
    };
    for (const Case& c : cases) {
        ProbeClient client;
        client.SetServer(kHttpHost, kHttpPort);
        client.SetProxy(c.proxy);
        const auto start = std::chrono::steady_clock::now();
        // ConnectOnce makes one attempt with no fallback, so each case sees only its own proxy's
        // outcome.
        EXPECT_EQ(FailureOf([&] { client.ConnectOnce(); }), c.failure) << c.proxy.port;
        // The proxy's handshake is waited for 1 second, not the system's time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.proxy.port;
    }
    // Only the tunnelling case sends this: the request line and an empty header block, with no
    // Host header.
    EXPECT_EQ(Recorded("/CONNECT/127.0.4.1:18480"), "CONNECT 127.0.4.1:18480 HTTP/1.1\r\n\r\n");
}

TEST_F(TcpClientTest, TunnelCarriesTheRequest) {
    // The shared record is the proxy that every new client starts from.
    GetNetworkRecord().SetProxy(HttpProxy(kProxyHost, kTunnelProxyPort));
    // Success on a port that refuses connections proves the request went through the tunnel.
    CTCPHttp http(kHttpHost, kDeadPort);  // only the proxy reaches it
    EXPECT_EQ(http.Get("/ok5/tunnelled", ""), "hello");
    EXPECT_EQ(http.ConnectFailures(), 0);
    EXPECT_EQ(Recorded("/CONNECT/127.0.4.1:18479"), "CONNECT 127.0.4.1:18479 HTTP/1.1\r\n\r\n");
}

TEST_F(TcpClientTest, FailedDirectConnectGoesThroughTheSystemProxyAndKeepsIt) {
    // Both entries are set, but the stored proxy below is the one the http= entry names.
    const auto user = UserProxySettings::ManualList("http=127.0.4.2:18481;https=127.0.4.2:18482");
    {
        CTCPHttp http(kHttpHost, kDeadPort);
        EXPECT_EQ(http.Get("/ok5/after-fallback", ""), "hello");
        EXPECT_EQ(http.ConnectFailures(), 1);
    }
    // A fallback that succeeds stores the system proxy, so the next client starts with it.
    const ProxyConfig stored = GetNetworkRecord().GetProxy();
    EXPECT_EQ(stored.type, 1);
    EXPECT_EQ(stored.host, kProxyHost);
    EXPECT_EQ(stored.port, kTunnelProxyPort);

    CTCPHttp next(kHttpHost, kDeadPort);  // starts with the proxy: no failure
    EXPECT_EQ(next.Get("/ok5/next", ""), "hello");
    EXPECT_EQ(next.ConnectFailures(), 0);
}

TEST_F(TcpClientTest, ProxyRefusingTheTunnelTakesTheRequestInAbsoluteFormFromThenOn) {
    const auto user = UserProxySettings::ManualList("http=127.0.4.2:18485");
    {
        CTCPHttp http(kHttpHost, kDeadPort);
        EXPECT_EQ(http.Get("/ok5/absolute", "127.0.4.1"), "hello");
        EXPECT_EQ(http.ConnectFailures(), 1);
    }
    // CONNECT first; after its refusal the request line names the whole URL
    // and every other byte stays as it was.
    EXPECT_EQ(Recorded("/CONNECT/127.0.4.1:18479"), "CONNECT 127.0.4.1:18479 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Recorded("/FORWARD/ok5/absolute"),
              "GET http://127.0.4.1:18479/ok5/absolute HTTP/1.1\r\nHost: 127.0.4.1\r\nConnection: close\r\n\r\n");
    // Type 2 marks the forwarding proxy that takes absolute-form requests.
    const ProxyConfig stored = GetNetworkRecord().GetProxy();
    EXPECT_EQ(stored.type, 2);
    EXPECT_EQ(stored.host, kProxyHost);
    EXPECT_EQ(stored.port, kForwardingProxyPort);

    CTCPHttp next(kHttpHost, kDeadPort);  // starts in absolute form: no failure, no CONNECT
    EXPECT_EQ(next.Head("/ok5/next", "127.0.4.1").status, "200");
    EXPECT_EQ(next.ConnectFailures(), 0);
    // rfind with position 0 is a prefix test; only the request line and the start of the Host
    // header are compared.
    EXPECT_EQ(Recorded("/FORWARD/ok5/next").rfind("HEAD http://127.0.4.1:18479/ok5/next HTTP/1.1\r\nHost:", 0), 0u);
}

TEST_F(TcpClientTest, ReusedClientAlternatesProxyAndDirect) {
    const auto user = UserProxySettings::ManualList("http=127.0.4.2:18481");
    const ProxyConfig refusing = HttpProxy(kProxyHost, kRefusingProxyPort);
    CTCPClient client;
    client.SetServer(kHttpHost, kDeadPort);

    // Set again before each call, because a successful fallback overwrites the record with the
    // system proxy.
    GetNetworkRecord().SetProxy(refusing);
    client.Connect();  // first failure: the system proxy
    EXPECT_EQ(client.Proxy().port, kTunnelProxyPort);

    GetNetworkRecord().SetProxy(refusing);
    EXPECT_EQ(FailureOf([&] { client.Connect(); }), "Connect failed");  // second: direct
    EXPECT_EQ(client.Proxy().type, 0);
    EXPECT_EQ(GetNetworkRecord().GetProxy().port, kRefusingProxyPort);  // a failure records nothing

    client.Connect();  // third: the system proxy again
    EXPECT_EQ(client.Proxy().type, 1);
    EXPECT_EQ(client.Proxy().port, kTunnelProxyPort);
    // The count is kept across Connect calls on one client, not reset by each one.
    EXPECT_EQ(client.ConnectFailures(), 3);
}

// Time-outs are applied when the socket is connected and again when they change; only the receive
// time-out changes, so the send time-out staying at 4000 shows that each is set separately.
TEST_F(TcpClientTest, TimeoutsApplyAtConnectAndWhenChanged) {
    ProbeClient client;
    client.SetServer(kHttpHost, kHttpPort);
    client.SetTimeouts(5000, 4000);
    client.Connect();
    EXPECT_EQ(client.SocketTimeout(SO_RCVTIMEO), 5000);
    EXPECT_EQ(client.SocketTimeout(SO_SNDTIMEO), 4000);
    client.SetTimeouts(700, 4000);
    EXPECT_EQ(client.SocketTimeout(SO_RCVTIMEO), 700);
    EXPECT_EQ(client.SocketTimeout(SO_SNDTIMEO), 4000);
}

TEST_F(TcpClientTest, UnresolvableProxyHostFailsTheAttempt) {
    // The name must go to the real resolver, so the test runs only inside the private network.
    if (!InPrivateNetwork()) GTEST_SKIP() << "asks the system resolver for an unknown name";
    ProbeClient client;
    client.SetServer(kHttpHost, kHttpPort);
    client.SetProxy(ProxyConfig{1, "proxy.tarvel.test", kTunnelProxyPort});
    // A proxy name that does not resolve fails with the same text as a proxy that cannot be
    // reached.
    EXPECT_EQ(FailureOf([&] { client.ConnectOnce(); }), "Can't connect proxy server");
}

TEST_F(TcpClientTest, UnknownDnsModeResolvesNothing) {
    ProbeClient client;
    // DNS mode 7 is not one the client knows, so resolving fails and the address stays
    // INADDR_NONE.
    client.SetDns(DnsConfig{7, "127.0.0.8"});
    EXPECT_EQ(FailureOf([&] { client.SetServer("localhost", kHttpPort); }), "Can't resolve host name");
    EXPECT_EQ(client.Address(), INADDR_NONE);
}

}  // namespace
