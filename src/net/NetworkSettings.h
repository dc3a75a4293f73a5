// The process-wide proxy and DNS record that every new connection starts
// from, the discovery of the user's proxy, and the one-time reports of a
// switch.
//
// The record is created on first use and never destroyed: query and download
// threads may still connect while the process exits.
//
// Threading: any thread. Every accessor takes the record's lock for one copy
// (RecordProxy and RecordDns also for the one-time event, whose logger lock is
// always taken last), never across a network call. DiscoverSystemProxy takes
// no lock and may block on WinHTTP (a proxy auto-configuration script is
// downloaded).
#pragma once

#include <string>

#include "net/NetConfig.h"
#include "sys/XMutex.h"

class ILoggerServer;

class CNetworkRecord {
public:
    ProxyConfig GetProxy();
    void SetProxy(const ProxyConfig& value);
    DnsConfig GetDns();
    void SetDns(const DnsConfig& value);

private:
    friend void RecordProxy(const ProxyConfig&, ILoggerServer*);
    friend void RecordDns(const DnsConfig&, ILoggerServer*);

    CXMutex lock_;
    ProxyConfig proxy_;
    DnsConfig dns_;
    bool proxyReported_ = false;
    bool dnsReported_ = false;
};

CNetworkRecord& GetNetworkRecord();

// Sets proxy.type to 0, then to 1 with host and port when the user's Internet
// settings (a manual list, or an auto-configuration script asked for url) name
// an HTTP proxy. Never throws.
void DiscoverSystemProxy(const std::string& url, ProxyConfig& proxy);

// Stores what worked in the record; the first call of the process also
// reports vNetworkCheck through logger (GetLoggerServer() when null).
void RecordProxy(const ProxyConfig& proxy, ILoggerServer* logger = nullptr);
void RecordDns(const DnsConfig& dns, ILoggerServer* logger = nullptr);
