// The local vendor cloud of tools/cloud/cloud.py as the tests drive it: a CTest
// fixture starts it for the run, with the loopback peers of the network tests
// (tools/cloud/net_peers.py) beside it. Each test sets the cloud's scenario on
// the control address and reads back the requests the cloud received, or
// talks to the peers and reads back what they recorded.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EndpointConfig.h"
#include "net/TcpHttp.h"
#include "report/LoggerServer.h"
#include "sys/CorvanError.h"
#include "sys/TextOps.h"
#include "sys/Win32Handle.h"
#include "sys/XMutex.h"
#include "tests/support/FreshNetworkRecord.h"
#include "tests/support/RecordingLogger.h"

namespace netpeers {

inline constexpr char kHttpHost[] = "127.0.4.1";
inline constexpr uint16_t kHttpPort = 18480;
inline constexpr uint16_t kDeadPort = 18479;  // nothing listens here
inline constexpr char kProxyHost[] = "127.0.4.2";
inline constexpr uint16_t kTunnelProxyPort = 18481;  // tunnels every CONNECT to the HTTP server
inline constexpr uint16_t kRefusingProxyPort = 18482;
inline constexpr uint16_t kShortProxyPort = 18483;
// Its accept queue is full: a TCP handshake with it never completes.
inline constexpr uint16_t kLateProxyPort = 18484;
// Refuses CONNECT with 403 and forwards absolute-form requests to the HTTP server.
inline constexpr uint16_t kForwardingProxyPort = 18485;

// The bytes the peers last received for path ("/CONNECT/<target>" for the proxy).
inline std::string Recorded(const std::string& path) {
    CTCPHttp http(kHttpHost, kHttpPort);
    return http.Get("/__recorded__" + path, "");
}

// The message of the CorvanError that call throws, or "" when it throws none.
template <typename Call>
std::string FailureOf(Call call) {
    try {
        call();
    } catch (const CorvanError& error) {
        return error.what();
    }
    return {};
}

}  // namespace netpeers

namespace cloud {

inline constexpr char kControlHost[] = "127.0.0.9";

inline std::string Control(const std::string& command) {
    CTCPHttp http(kControlHost, endpoints::kHttpPort);
    http.SetTimeouts(10000, 10000);
    return http.Get("/__cloud__/" + command, kControlHost);
}

inline void Set(const std::string& query) { ASSERT_FALSE(Control("set?" + query).empty()) << query; }

struct Request {
    std::string role;  // gateway_name, gateway_fallback, cdn, support, attribution
    std::string method;
    std::string path;
    std::string query;
    std::string host;
    std::string range;
    bool refused = false;  // reset before it was read ("refuse", a gateway "down")
    double time = 0;       // wall-clock seconds when the cloud accepted the connection
    // A multipart POST's fields, in the order sent.
    std::vector<std::pair<std::string, std::string>> form = {};
};

inline std::vector<Request> Log() {
    const std::string text = Control("log");
    Json::Value entries;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &entries, nullptr);
    std::vector<Request> requests;
    for (const Json::Value& entry : entries) {
        requests.push_back(Request{entry["role"].asString(), entry["method"].asString(), entry["path"].asString(),
                                   entry["query"].asString(), entry["host"].asString(), entry["range"].asString(),
                                   entry["refused"].asBool() || entry["down"].asBool(), entry["time"].asDouble()});
        for (const Json::Value& part : entry["form"])
            requests.back().form.emplace_back(part[0].asString(), part[1].asString());
    }
    return requests;
}

// The requests a role read, in order; connections it reset unread are left out.
inline std::vector<Request> Requests(const std::string& role, const std::string& method = "") {
    std::vector<Request> chosen;
    for (const Request& request : Log())
        if (request.role == role && !request.refused && (method.empty() || request.method == method))
            chosen.push_back(request);
    return chosen;
}

// Every connection a role accepted, read or reset, in order.
inline std::vector<Request> Connections(const std::string& role) {
    std::vector<Request> chosen;
    for (const Request& request : Log())
        if (request.role == role) chosen.push_back(request);
    return chosen;
}

// The milliseconds between one connection and the next.
inline std::vector<double> GapsMs(const std::vector<Request>& requests) {
    std::vector<double> gaps;
    for (size_t i = 1; i < requests.size(); ++i)
        gaps.push_back((requests[i].time - requests[i - 1].time) * 1000);
    return gaps;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock seconds on the cloud's clock.
inline double WallSeconds() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;
    return static_cast<double>(ticks - kUnixEpochTicks) / 1e7;
}

inline std::string PackageBytes() { return Control("package"); }

// The recording logger with the download engine's error statuses at hand.
class Events final : public RecordingLogger {
public:
    // The error_status values of every vSoftDownloadError, in order.
    std::vector<std::string> ErrorStatuses() {
        std::vector<std::string> statuses;
        for (const Event& event : All())
            if (event.name == "vSoftDownloadError") statuses.push_back(event.texts.at("error_status"));
        return statuses;
    }
};

// The cloud has one scenario, and the peers' connection fallback reads the
// user's Internet settings from the prefix's one registry: these tests run
// one at a time, each from the defaults and a fresh proxy and DNS record.
class CloudTest : public ::testing::Test {
protected:
    CloudTest() : lock_(::CreateMutexW(nullptr, FALSE, L"TarvelCloudTests")) {
        ::WaitForSingleObject(lock_.Get(), INFINITE);
        WSADATA data;
        ::WSAStartup(0x0101, &data);
        Control("reset");
    }
    ~CloudTest() override {
        ::WSACleanup();
        ::ReleaseMutex(lock_.Get());
    }

    // Polls until condition holds or timeoutMs pass; answers condition().
    template <typename Condition>
    static bool WaitUntil(Condition condition, DWORD timeoutMs) {
        const DWORD start = ::GetTickCount();
        while (!condition()) {
            if (::GetTickCount() - start > timeoutMs) return false;
            ::Sleep(20);
        }
        return true;
    }

    // Names that no resolver here knows may only be asked inside the
    // harness's private network namespace, where asking never leaves the machine.
    static bool InPrivateNetwork() { return std::getenv("TARVEL_IN_NETNS") != nullptr; }

    FreshNetworkRecord network_;

private:
    KernelHandle lock_;
};

}  // namespace cloud
