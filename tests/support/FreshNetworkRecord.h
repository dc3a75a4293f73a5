// Gives a test the proxy and DNS record of a fresh process, and leaves it so
// for the next: the record lives as long as the process.
#pragma once

#include "net/NetworkSettings.h"

class FreshNetworkRecord {
public:
    FreshNetworkRecord() { Reset(); }
    ~FreshNetworkRecord() { Reset(); }
    FreshNetworkRecord(const FreshNetworkRecord&) = delete;
    FreshNetworkRecord& operator=(const FreshNetworkRecord&) = delete;

private:
    static void Reset() {
        GetNetworkRecord().SetProxy({});
        GetNetworkRecord().SetDns({});
    }
};
