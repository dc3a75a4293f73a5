// The welcome address that the finish step opens in the user's browser once
// the product is installed: the channel's welcome page (or the vendor's help
// page) with the installation's tracking values as query keys, and the session
// identifier that ties the page visit to this installation.
//
// Platform-free: no Windows header here. Everything is UTF-8; the caller turns
// the address into wide text for the browser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct WelcomeFacts {
    // The channel welcome query's address; empty when the server named none.
    // Only an http or https address is used; anything else counts as none.
    std::string serverAddress;
    std::string channel;
    std::string mid;
    std::string cam;
    std::string version;
    int64_t timeStamp = 0;  // seconds since 1970-01-01 UTC
    std::string adAccount;
};

struct WelcomeAddress {
    std::string address;
    // MD5 of the address up to and including its time stamp.
    std::string sessionId;
    // The server named the base address and it is a web address.
    bool fromServer = false;
};

// The vendor's help page: the base address when the server names none, and
// the page the welcome page falls back to.
std::string HelpPageAddress();

// What goes between a base address and "_channel=": "?" when it has no "?"
// yet, nothing when its first "?" or its first "&" is its last character, "&"
// otherwise.
std::string_view QuerySeparator(std::string_view base);

// Values are inserted as they are; only the help page address that closes a
// server-named address is URL-encoded.
WelcomeAddress BuildWelcomeAddress(const WelcomeFacts& facts);
