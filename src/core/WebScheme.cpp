/*
 * Matches the http and https prefixes in any case by upper-casing both sides; IsWebAddress adds
 * checks on the rest of the text.
 */
#include "core/WebScheme.h"

#include <cstddef>

#include "sys/TextOps.h"

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ToUpperAscii(text.substr(0, prefix.size())) == ToUpperAscii(prefix);
}

size_t SchemeLength(std::string_view url) {
    if (StartsWithIgnoringCase(url, kHttp)) return kHttp.size();
    if (StartsWithIgnoringCase(url, kHttps)) return kHttps.size();
    return 0;
}

}  // namespace

bool HasWebScheme(std::string_view url) { return SchemeLength(url) != 0; }

bool IsWebAddress(std::string_view url) {
    const size_t hostStart = SchemeLength(url);
    if (hostStart == 0) return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte is checked, the scheme included: a blank, a tab or DEL anywhere rejects the
        // address.
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != '?' && url[hostStart] != '#';
}
