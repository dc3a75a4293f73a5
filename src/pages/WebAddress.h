// The web addresses the pages hand to the browser. Platform-free: no Windows
// header here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// http://host[:port]/user-agreement?_mid=<mid, form-encoded>; the port is
// left out when it is 80.
std::string AgreementAddress(std::string_view host, uint16_t port, std::string_view machineId);

// True for an absolute http or https address with a host and no blank or
// control character: the only kind of text from a server that the installer,
// running as administrator, lets a browser open. Anything else (file:,
// a program path, a scheme of some handler) could start a program instead.
bool IsWebAddress(std::string_view url);
