// Time-outs and pauses of the two gateway queries, in one place.
#pragma once

#include <cstdint>

namespace server {

inline constexpr int32_t kGatewayTimeoutMs = 5000;
inline constexpr uint32_t kPkgInfoRetryPauseMs = 300;
inline constexpr int32_t kServerInfoAttempts = 3;
inline constexpr uint32_t kServerInfoRetryPauseMs = 300;

}  // namespace server
