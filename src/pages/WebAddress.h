// The web addresses the pages hand to the browser. Platform-free: no Windows
// header here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/WebScheme.h"

// http://host[:port]/user-agreement?_mid=<mid, form-encoded>; the port is
// left out when it is 80.
std::string AgreementAddress(std::string_view host, uint16_t port, std::string_view machineId);
