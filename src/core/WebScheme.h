// Which addresses from outside the installer (the gateway's welcome address,
// the package address the manual download offers) may reach a browser.
// Platform-free: no Windows header here.
#pragma once

#include <string_view>

// True for an absolute http or https address with a host and no blank or
// control character: the only kind of text from a server that the installer,
// running as administrator, lets a browser open. Anything else (file:,
// a program path, a scheme of some handler) could start a program instead.
bool IsWebAddress(std::string_view url);

// The address starts with "http://" or "https://", in any case. A composed
// address may carry blanks in its query values; it is still a web address to
// the shell, and a browser's command line quotes it.
bool HasWebScheme(std::string_view url);
