// Time-outs, pauses and attempts of the gateway queries and the attribution
// report, in one place.
#pragma once

#include <cstdint>

namespace server {

inline constexpr int32_t kGatewayTimeoutMs = 5000;
inline constexpr uint32_t kPkgInfoRetryPauseMs = 300;
inline constexpr int32_t kServerInfoAttempts = 3;
inline constexpr uint32_t kServerInfoRetryPauseMs = 300;

inline constexpr char kAttributionPath[] = "/v1/install/tolmar";
inline constexpr int32_t kAttributionTimeoutMs = 5000;
inline constexpr int32_t kAttributionAttempts = 3;
inline constexpr uint32_t kAttributionRetryPauseMs = 300;
// Sent as app_version when the installer carries no product version.
inline constexpr char kAttributionDefaultVersion[] = "0.9.0.1";

}  // namespace server
