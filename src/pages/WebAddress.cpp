#include "pages/WebAddress.h"

#include "sys/TextOps.h"

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr std::string_view kAgreementPath = "/user-agreement?_mid=";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ToUpperAscii(text.substr(0, prefix.size())) == ToUpperAscii(prefix);
}

}  // namespace

std::string AgreementAddress(std::string_view host, uint16_t port, std::string_view machineId) {
    std::string address = "http://";
    address += host;
    if (port != kDefaultHttpPort) address += ":" + std::to_string(port);
    address += kAgreementPath;
    address += UrlEncode(machineId.data(), static_cast<std::ptrdiff_t>(machineId.size()));
    return address;
}

bool IsWebAddress(std::string_view url) {
    size_t hostStart = 0;
    if (StartsWithIgnoringCase(url, "http://")) {
        hostStart = 7;
    } else if (StartsWithIgnoringCase(url, "https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != '?' && url[hostStart] != '#';
}
