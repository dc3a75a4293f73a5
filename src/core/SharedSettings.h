// The process-wide record of what start-up derives and the query threads
// read: the channel. The proxy and DNS settings live with the network code
// (net/NetworkSettings.h) and the display scale with the window base
// (ui/UiScale.h), each beside its only users.
//
// One record for the process, created on first use and never destroyed: the
// package-information thread retries until the process ends and may still read
// it during exit.
//
// Threading: any thread; each accessor copies under the lock, never across a
// network call.
#pragma once

#include <string>

#include "sys/XMutex.h"

class SharedSettings {
public:
    std::string GetChannel();
    void SetChannel(const std::string& value);  // UTF-8

private:
    CXMutex lock_;
    std::string channel_;
};

SharedSettings& GetSharedSettings();
