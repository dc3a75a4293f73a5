/*
 * Implements the connection object: resolution fills host_, address_ and netPort_, then Connect
 * copies the process's proxy setting and calls ConnectOnce. On a failure, Connect retries once
 * through a discovered proxy or directly. ConnectOnce opens a fresh socket each time, reapplies
 * the stored time-outs, and for an HTTP proxy sends CONNECT, switching to absolute form when the
 * proxy refuses the tunnel. ReceiveSome is the single place that waits for data, bounded by the
 * receive time-out, the reply deadline and the stop request. SendAll and RecvExact loop over it or
 * over send until every byte has moved.
 */
#include "net/TcpClient.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "EndpointConfig.h"
#include "net/DnsClient.h"
#include "net/NetConstants.h"
#include "net/NetworkSettings.h"
#include "net/SocketWait.h"
#include "sys/CorvanError.h"
#include "sys/StopRequest.h"
#include "sys/TextOps.h"

namespace {

constexpr int32_t kDnsSystem = 0;
constexpr int32_t kDnsOwn = 1;
constexpr int32_t kProxyNone = 0;
constexpr int32_t kProxyHttp = 1;
// Set only by ConnectOnce after a refused tunnel; through RecordProxy it can become the process's
// setting.
constexpr int32_t kProxyAbsolute = 2;
constexpr char kStopped[] = "Stop requested";

// The first address of a host entry, or INADDR_NONE.
uint32_t FirstAddress(const hostent* entry) {
    // Only IPv4 entries count; the bytes are copied as they are, so the result stays in network
    // order.
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr) {
        return INADDR_NONE;
    }
    uint32_t address;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

// send and recv take an int length, so counts above INT_MAX are cut to it and the callers' loops
// move the rest.
int SocketCallLength(size_t count) { return static_cast<int>(std::min<size_t>(count, INT_MAX)); }

void SetSocketTimeout(SOCKET socket, int option, int32_t milliseconds) {
    // The result of setsockopt is not checked, so a failed set leaves the socket's previous
    // time-out in place.
    const DWORD value = static_cast<DWORD>(milliseconds);
    ::setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

uint32_t CTCPClient::ResolveHost(const std::string& host) {
    // Any mode other than the two constants resolves to nothing.
    if (dns_.mode == kDnsSystem) return FirstAddress(::gethostbyname(host.c_str()));
    if (dns_.mode != kDnsOwn) return INADDR_NONE;
    try {
        DnsResult result;
        // Any exception from the own resolver is swallowed below and also yields INADDR_NONE.
        if (ResolveViaDns(dns_.server.c_str(), host.c_str(), &result) != 0 || result.count < 1) return INADDR_NONE;
        char dotted[net::kIPv4TextBytes];
        if (!FormatIPv4(result.addresses[0], dotted, sizeof dotted)) return INADDR_NONE;
        // The dotted text goes through gethostbyname only to be turned into an address; no name
        // lookup is needed for it.
        const uint32_t address = FirstAddress(::gethostbyname(dotted));
        // Only on success is host_ replaced by the dotted address, so a later CONNECT line and
        // absolute URL carry that address instead of the name.
        if (address != INADDR_NONE) host_ = dotted;
        return address;
    } catch (...) {
        return INADDR_NONE;
    }
}

void CTCPClient::SetServer(const std::string& host, uint16_t port) {
    // host_ and port_ change before resolving, so even a call that throws leaves them set.
    host_ = host;
    port_ = port;
    const uint32_t address = ResolveHost(host);
    // A resolver answering 255.255.255.255 is as good as none: it is no server.
    if (address == INADDR_NONE) throw CorvanError("Can't resolve host name");
    address_ = address;
    netPort_ = ::htons(port);
}

void CTCPClient::ResolveWithFallback(const std::string& host, uint16_t port) {
    // For example, when the system resolver fails, the retry uses own mode; if that succeeds, the
    // record switches and later clients start there. A second failure throws from SetServer, and
    // nothing is recorded.
    dns_ = GetNetworkRecord().GetDns();
    try {
        SetServer(host, port);
        return;
    } catch (const CorvanError&) {
    }
    dns_.mode = kDnsOwn;
    dns_.server = endpoints::kDnsServer;
    SetServer(host, port);
    RecordDns(dns_);
}

void CTCPClient::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    // Only a changed value touches the socket; -1 is stored but skipped by ApplyTimeouts at the
    // next connection.
    if (receiveMs != receiveTimeout_) {
        receiveTimeout_ = receiveMs;
        if (socket_) SetSocketTimeout(socket_.Get(), SO_RCVTIMEO, receiveMs);
    }
    if (sendMs != sendTimeout_) {
        sendTimeout_ = sendMs;
        if (socket_) SetSocketTimeout(socket_.Get(), SO_SNDTIMEO, sendMs);
    }
}

void CTCPClient::ThrowIfStopped() const {
    if (stop_ != nullptr && stop_->IsSet()) throw CorvanError(kStopped);
}

void CTCPClient::Connect() {
    // The setting is copied, so a change made by another thread during this connection is not
    // seen.
    proxy_ = GetNetworkRecord().GetProxy();
    const int32_t startType = proxy_.type;
    try {
        ConnectOnce();
        // A proxy that refused the tunnel but takes absolute-form requests is
        // kept like a fallback that worked.
        if (proxy_.type != startType) RecordProxy(proxy_);
        return;
    } catch (const CorvanError&) {
        // A stopped thread looks for no proxy: discovering one may take long.
        ThrowIfStopped();
    }
    // The count persists across Connect calls, so fallbacks alternate: the first failure (1) tries
    // the discovered system proxy, the second (2) goes direct. Discovery that finds nothing also
    // ends with type 0, so that attempt is direct as well.
    ++connectFailures_;
    if (connectFailures_ % 2 == 0) {
        proxy_.type = kProxyNone;
    } else {
        DiscoverSystemProxy("http://" + host_, proxy_);
    }
    // A failure here propagates, and nothing is recorded.
    ConnectOnce();
    RecordProxy(proxy_);
}

void CTCPClient::ConnectOnce() {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = netPort_;
    target.sin_addr.s_addr = address_;

    // Clearing the deadline keeps one left from an earlier request from cutting short the proxy
    // handshake.
    ClearReplyDeadline();
    OpenSocket();
    if (proxy_.type != kProxyNone) {
        ConnectThroughProxy();
    } else {
        ConnectDirect(target);
    }
    // Time-outs go on each new socket before any handshake receive.
    ApplyTimeouts();

    // Absolute form needs no handshake: RequestTarget puts the full URL into every request line.
    if (proxy_.type == kProxyNone || proxy_.type == kProxyAbsolute) return;
    if (proxy_.type != kProxyHttp) throw CorvanError("Proxy not support");
    const TunnelReply reply = ProxyHandshake();
    if (reply == TunnelReply::kOpen) return;
    if (reply != TunnelReply::kRefused) throw CorvanError("Proxy failed");
    // Every target is plain HTTP, so a proxy whose policy allows no tunnel to
    // it may still forward the request itself. It may have closed this
    // connection after its refusal.
    proxy_.type = kProxyAbsolute;
    // A new socket, because the refused one may be closed; this one gets no handshake.
    OpenSocket();
    ConnectThroughProxy();
    ApplyTimeouts();
}

void CTCPClient::OpenSocket() {
    ThrowIfStopped();
    // The old socket is closed before the new one is made, so at most one is open.
    socket_.Reset();
    socket_.Reset(::socket(AF_INET, SOCK_STREAM, 0));
    if (!socket_) throw CorvanError("Can't create socket");
}

void CTCPClient::ConnectThroughProxy() {
    sockaddr_in proxy{};
    proxy.sin_family = AF_INET;
    proxy.sin_port = ::htons(proxy_.port);
    // The proxy host always goes through the system resolver, whatever dns_ says, and gets a
    // single attempt.
    proxy.sin_addr.s_addr = FirstAddress(::gethostbyname(proxy_.host.c_str()));
    if (proxy.sin_addr.s_addr == INADDR_NONE) throw CorvanError("Can't connect proxy server");

    const WaitOutcome outcome = ConnectWatching(socket_.Get(), proxy, net::kProxyConnectTimeoutMs, stop_);
    if (outcome == WaitOutcome::kStopped) throw CorvanError(kStopped);
    if (outcome != WaitOutcome::kReady) throw CorvanError("Can't connect proxy server");
}

void CTCPClient::ConnectDirect(const sockaddr_in& target) {
    WaitOutcome outcome = ConnectWatching(socket_.Get(), target, net::kConnectTimeoutMs, stop_);
    // A refused attempt is repeated once; one that timed out already took long enough.
    if (outcome == WaitOutcome::kFailed)
        outcome = ConnectWatching(socket_.Get(), target, net::kConnectTimeoutMs, stop_);
    if (outcome == WaitOutcome::kStopped) throw CorvanError(kStopped);
    if (outcome != WaitOutcome::kReady) throw CorvanError("Connect failed");
}

void CTCPClient::ApplyTimeouts() {
    if (receiveTimeout_ != -1) SetSocketTimeout(socket_.Get(), SO_RCVTIMEO, receiveTimeout_);
    if (sendTimeout_ != -1) SetSocketTimeout(socket_.Get(), SO_SNDTIMEO, sendTimeout_);
}

TunnelReply CTCPClient::ProxyHandshake() {
    // The result of send is ignored; a failed send shows up as an empty reply, which gives
    // kFailed.
    const std::string request = "CONNECT " + host_ + ":" + std::to_string(port_) + " HTTP/1.1\r\n\r\n";
    ::send(socket_.Get(), request.data(), static_cast<int>(request.size()), 0);

    std::vector<char> reply(net::kProxyBufferBytes, '\0');
    // The buffer is zero-filled and one byte is kept back, so the text passed to ParseTunnelReply
    // always ends in a null. Only this first receive is parsed.
    const int received = ReceiveSome(reply.data(), reply.size() - 1);
    if (received < 1) return TunnelReply::kFailed;
    return ParseTunnelReply(reply.data());
}

std::string CTCPClient::RequestTarget(const std::string& path) const {
    if (proxy_.type != kProxyAbsolute) return path;
    return "http://" + host_ + ":" + std::to_string(port_) + path;
}

void CTCPClient::SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ::send(socket_.Get(), bytes.data(), SocketCallLength(bytes.size()), 0);
        if (sent == SOCKET_ERROR) throw CorvanError("socket send failed");
        // A send of 0 bytes would loop for ever, so it ends the call.
        if (sent == 0) throw CorvanError("Server can't recv data");
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

// The value is absolute; ReceiveSome subtracts the current tick count on each call. 0 is reserved
// for no deadline.
void CTCPClient::SetReplyDeadline(uint32_t ms) { replyDeadline_ = ::GetTickCount64() + ms; }

int CTCPClient::ReceiveSome(char* buffer, size_t count) {
    // 0 and -1 both leave the system's wait, which has no limit.
    int64_t timeoutMs = receiveTimeout_ > 0 ? receiveTimeout_ : -1;
    if (replyDeadline_ != 0) {
        // For example, a receive time-out of 30000 with 5000 ms left waits 5000; a time-out of 0
        // with 2000 left waits 2000. A passed deadline fails without any recv.
        const int64_t left = static_cast<int64_t>(replyDeadline_) - static_cast<int64_t>(::GetTickCount64());
        if (left <= 0) return SOCKET_ERROR;
        timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
    }
    switch (AwaitReadable(socket_.Get(), static_cast<int32_t>(timeoutMs), stop_)) {
        case WaitOutcome::kReady:
            // recv may still give 0 at the peer's end of stream, or an error.
            return ::recv(socket_.Get(), buffer, SocketCallLength(count), 0);
        case WaitOutcome::kStopped:
            throw CorvanError(kStopped);
        case WaitOutcome::kFailed:
        case WaitOutcome::kTimedOut:
            break;
    }
    return SOCKET_ERROR;
}

void CTCPClient::RecvExact(size_t count, char* buffer) {
    while (count > 0) {
        const int received = ReceiveSome(buffer, count);
        // Errors and time-outs both land here; 0 below means the peer closed before count bytes
        // arrived.
        if (received == SOCKET_ERROR) throw CorvanError("socket recv failed");
        if (received == 0) throw CorvanError("Server can't send data");
        buffer += received;
        count -= static_cast<size_t>(received);
    }
}
