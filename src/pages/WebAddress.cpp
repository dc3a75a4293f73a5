/*
 * Builds the user-agreement address from host, port and machine id; the id goes through UrlEncode
 * so it can sit in the query.
 */
#include "pages/WebAddress.h"

#include "sys/TextOps.h"

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr std::string_view kAgreementPath = "/user-agreement?_mid=";

}  // namespace

std::string AgreementAddress(std::string_view host, uint16_t port, std::string_view machineId) {
    std::string address = "http://";
    address += host;
    // Port 8080 gives "host:8080"; port 80 gives the bare host.
    if (port != kDefaultHttpPort) address += ":" + std::to_string(port);
    address += kAgreementPath;
    address += UrlEncode(machineId.data(), static_cast<std::ptrdiff_t>(machineId.size()));
    return address;
}
