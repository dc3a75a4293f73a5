/*
 * Makes one GET through CTCPHttp, with the gateway time-out for both limits and the stop request
 * watched, and turns any exception into an empty body.
 */
#include "server/GatewayTarget.h"

#include "net/TcpHttp.h"
#include "server/ServerConstants.h"

std::string QueryGateway(const std::string& address, uint16_t port, const std::string& path,
                         const std::string& hostHeader, const CStopRequest& stop) {
    try {
        CTCPHttp http(address, port);
        http.SetTimeouts(server::kGatewayTimeoutMs, server::kGatewayTimeoutMs);
        http.WatchStop(stop);
        return http.Get(path, hostHeader);
    } catch (...) {
        return {};
    }
}
