// Whether the gateway offers a newer product than the one installed.
#pragma once

#include <string_view>

// Compares the parts both versions have, from the first, each read as a
// decimal number (a part without a leading number counts as 0): the first
// pair that differs decides. Equal common parts mean not newer.
bool ServerVersionIsNewer(std::string_view server, std::string_view installed);
