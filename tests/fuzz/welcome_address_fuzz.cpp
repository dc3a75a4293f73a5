// Feeds arbitrary server-named welcome addresses and channels to the welcome
// address builder; the address always keeps its base and carries a session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/WelcomeAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\n');
    WelcomeFacts facts;
    facts.serverAddress = std::string(text.substr(0, split));
    if (split != std::string_view::npos) facts.channel = std::string(text.substr(split + 1));
    const WelcomeAddress built = BuildWelcomeAddress(facts);
    const std::string& base = built.fromServer ? facts.serverAddress : HelpPageAddress();
    if (built.address.compare(0, base.size(), base) != 0 || built.sessionId.size() != 32) std::abort();
    return 0;
}
