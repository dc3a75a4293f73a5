#include "core/WelcomeAddress.h"

#include "EndpointConfig.h"
#include "core/WebScheme.h"
#include "sys/Md5.h"
#include "sys/TextOps.h"

namespace {

constexpr unsigned short kDefaultHttpPort = 80;
constexpr char kHelpPagePath[] = "/help";

}  // namespace

std::string HelpPageAddress() {
    std::string address = std::string("http://") + endpoints::kWebHost;
    if (endpoints::kHttpPort != kDefaultHttpPort) address += ":" + FormatInt64(endpoints::kHttpPort);
    return address + kHelpPagePath;
}

// Only the first "?" and the first "&" count: a query that holds several "&"s
// gets one more even when it ends in one, which browsers read as an empty
// parameter.
std::string_view QuerySeparator(std::string_view base) {
    const size_t question = base.find('?');
    if (question == std::string_view::npos) return "?";
    if (question + 1 == base.size()) return "";
    const size_t ampersand = base.find('&');
    if (ampersand != std::string_view::npos && ampersand + 1 == base.size()) return "";
    return "&";
}

WelcomeAddress BuildWelcomeAddress(const WelcomeFacts& facts) {
    WelcomeAddress result;
    // The address reaches a browser, or the shell's handler for its scheme,
    // started by an elevated process: a server that names anything but a web
    // page gets the help page instead.
    result.fromServer = IsWebAddress(facts.serverAddress);
    const std::string help = HelpPageAddress();
    std::string& address = result.address;
    address = result.fromServer ? facts.serverAddress : help;
    address += QuerySeparator(address);
    address += "_channel=" + facts.channel;
    address += "&_mid=" + facts.mid;
    address += "&cam=" + facts.cam;
    address += "&app_version=" + facts.version;
    address += "&time_stamp=" + FormatInt64(facts.timeStamp);
    result.sessionId = Md5OfBytes(address.data(), static_cast<std::ptrdiff_t>(address.size()));
    address += "&session_id=" + result.sessionId;
    if (result.fromServer) {
        address += "&ad_account=" + facts.adAccount;
        address += "&def_welcom_url=" + UrlEncode(help.data(), static_cast<std::ptrdiff_t>(help.size()));
    }
    return result;
}
