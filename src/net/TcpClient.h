// The one TCP connection object of the installer: resolves its server (system
// resolver, else the own DNS client against the public resolver), connects
// directly or through an HTTP proxy with CONNECT, and falls back between the
// two on its own. A proxy that refuses the tunnel is asked in absolute form
// instead (every target is plain HTTP). What worked is stored in
// SharedSettings for every later connection.
//
// Threading: an object belongs to the thread that built it; only the copies
// from and to SharedSettings are shared, under that record's lock, never held
// across a socket call. Cancel: a client that watches its thread's stop
// request (WatchStop) connects and waits for replies in short slices and
// fails with "Stop requested" within a slice of the request; it then tries
// no fallback. Name resolution and sends do not watch it: the system resolver
// cannot be interrupted, and requests are small enough for the socket buffer.
// Every failure throws CorvanError; the object stays usable and the next
// Connect starts over.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/HttpMessage.h"
#include "net/NetConfig.h"
#include "sys/Win32Handle.h"

class CStopRequest;

class CTCPClient {
public:
    CTCPClient() = default;
    virtual ~CTCPClient() = default;
    CTCPClient(const CTCPClient&) = delete;
    CTCPClient& operator=(const CTCPClient&) = delete;

    // Resolves host by the client's DnsConfig; "Can't resolve host name" when
    // nothing results.
    void SetServer(const std::string& host, uint16_t port);
    // SetServer with the process's DnsConfig; when that fails, once more
    // through the own DNS client and the configured public resolver, which
    // then becomes the process's setting.
    void ResolveWithFallback(const std::string& host, uint16_t port);
    // Milliseconds; -1 keeps the system default. Applied at once when
    // connected, else at the next connection.
    void SetTimeouts(int32_t receiveMs, int32_t sendMs);
    // The stop request of the thread that uses this client; it must outlive
    // the client's use.
    void WatchStop(const CStopRequest& stop) { stop_ = &stop; }
    // Connects with the process's proxy setting; after a failure tries once
    // more, alternately through the user's system proxy and directly.
    void Connect();
    void SendAll(std::string_view bytes);
    // Exactly count bytes, count > 0.
    void RecvExact(size_t count, char* buffer);
    // What the request line names: the path, or the absolute URL when the
    // connection goes to a proxy that takes requests in absolute form.
    std::string RequestTarget(const std::string& path) const;

    const std::string& Host() const { return host_; }
    uint32_t Address() const { return address_; }
    const ProxyConfig& Proxy() const { return proxy_; }
    const DnsConfig& Dns() const { return dns_; }
    int32_t ConnectFailures() const { return connectFailures_; }

protected:
    void ConnectOnce();
    TunnelReply ProxyHandshake();
    void SetProxy(const ProxyConfig& proxy) { proxy_ = proxy; }
    void SetDns(const DnsConfig& dns) { dns_ = dns; }
    SOCKET Socket() const { return socket_.Get(); }
    // One recv of at most count bytes after waiting for something to read
    // within the receive time-out; SOCKET_ERROR when that passes.
    int ReceiveSome(char* buffer, size_t count);
    // Bounds every ReceiveSome from now on to end within ms, whatever the
    // receive time-out: a reply header that crawls in byte by byte would
    // never trip that. Connect and ClearReplyDeadline lift the bound.
    void SetReplyDeadline(uint32_t ms);
    void ClearReplyDeadline() { replyDeadline_ = 0; }

private:
    uint32_t ResolveHost(const std::string& host);
    void OpenSocket();
    void ConnectThroughProxy();
    void ConnectDirect(const sockaddr_in& target);
    void ApplyTimeouts();
    void ThrowIfStopped() const;

    std::string host_;
    uint32_t address_ = INADDR_NONE;  // network byte order
    uint16_t port_ = 0;
    uint16_t netPort_ = 0xFFFF;
    int32_t receiveTimeout_ = -1;
    int32_t sendTimeout_ = -1;
    int32_t connectFailures_ = 0;
    SocketHandle socket_;
    ProxyConfig proxy_;
    DnsConfig dns_;
    const CStopRequest* stop_ = nullptr;
    uint64_t replyDeadline_ = 0;  // GetTickCount64 value; 0 for none
};
