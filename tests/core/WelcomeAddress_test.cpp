/*
 * Checks how the welcome page address is assembled from the facts. QuerySeparator picks the text
 * that joins the first key to a base address. BuildWelcomeAddress appends the tracking keys in a
 * fixed order and a session id hashed over the text up to the time stamp. The ad account and the
 * encoded help page follow only when a server address was used. A server address that is not a
 * plain web address is replaced by the local help page.
 */
#include "core/WelcomeAddress.h"

#include <gtest/gtest.h>

namespace {

// Tests run against the local endpoint profile only.
constexpr char kLocalHelp[] = "http://127.0.0.7:18080/help";
// The help address in percent-encoded form, as it appears after "def_welcom_url=".
constexpr char kLocalHelpEncoded[] = "http%3A%2F%2F127.0.0.7%3A18080%2Fhelp";

TEST(WelcomeAddress, SeparatorBeforeTheChannelKey) {
    struct Case {
        const char* base;
        const char* separator;
    };
    // The expected results follow this rule: "?" when no "?" is present; nothing when the first
    // "?" ends the text, or when the first "&" after it does; otherwise "&".
    const Case cases[] = {
        {"http://w.test/welcome", "?"},
        {"http://w.test/a&b", "?"},
        {"http://w.test/welcome?", ""},
        {"http://w.test/welcome?a=1", "&"},
        {"http://w.test/welcome?a=1&", ""},
        {"http://w.test/x?y?", "&"},
        // Only the first "&" counts: one more follows a trailing one.
        {"http://w.test/welcome?a=1&b=2&", "&"},
        {"?", ""},
        {"&", "?"},
        {"", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(QuerySeparator(c.base), c.separator);
    }
}

TEST(WelcomeAddress, ServerAddressGetsTrackingKeysSessionAndHelpFallback) {
    WelcomeFacts facts;
    facts.serverAddress = "http://127.0.0.7:18080/welcome?from=pc";
    facts.channel = "ch01";
    facts.mid = "M1";
    facts.cam = "0123456789abcdef0123456789abcdef";
    facts.version = "3.1.0.0";
    facts.timeStamp = 1700000000;
    facts.adAccount = "local-account";
    const WelcomeAddress built = BuildWelcomeAddress(facts);

    const std::string hashed =
        "http://127.0.0.7:18080/welcome?from=pc&_channel=ch01&_mid=M1&cam=0123456789abcdef0123456789abcdef"
        "&app_version=3.1.0.0&time_stamp=1700000000";
    // MD5 of exactly the text up to the time stamp (computed outside the program).
    EXPECT_EQ(built.sessionId, "c9f0633d2632cfa52593f551a0320232");
    // The ad account and the fallback come after the session id, so they are not part of the
    // hashed text.
    EXPECT_EQ(built.address, hashed + "&session_id=c9f0633d2632cfa52593f551a0320232&ad_account=local-account" +
                                 "&def_welcom_url=" + kLocalHelpEncoded);
    EXPECT_TRUE(built.fromServer);
}

TEST(WelcomeAddress, WithoutServerAddressTheHelpPageIsTheBaseAndNothingFollowsTheSession) {
    EXPECT_EQ(HelpPageAddress(), kLocalHelp);
    // With no server address, no ad_account and no def_welcom_url are appended.
    const WelcomeAddress built = BuildWelcomeAddress(WelcomeFacts{});
    // Empty values leave their keys in place.
    EXPECT_EQ(built.address, std::string(kLocalHelp) +
                                 "?_channel=&_mid=&cam=&app_version=&time_stamp=0"
                                 "&session_id=1b0bb109fa497a55118b91ba9e270ef9");
    EXPECT_FALSE(built.fromServer);
}

// The elevated installer hands the address to the shell: another scheme
// could start a program or a protocol handler.
TEST(WelcomeAddress, AServerAddressThatIsNoWebAddressGivesWayToTheHelpPage) {
    const char* const notWeb[] = {
        "file:///C:/Windows/System32/calc.exe",
        "C:\\Windows\\System32\\calc.exe",
        "ms-settings:",
        "tarvel-handler://run",
        "http://w.test/welcome --new-window",
        "javascript:alert(1)",
    };
    for (const char* server : notWeb) {
        SCOPED_TRACE(server);
        WelcomeFacts facts;
        facts.serverAddress = server;
        const WelcomeAddress built = BuildWelcomeAddress(facts);
        // rfind with position 0 is a prefix test: the address must start at the help page's own
        // query.
        EXPECT_EQ(built.address.rfind(std::string(kLocalHelp) + "?_channel=", 0), 0u) << built.address;
        // No part of the rejected server text may survive anywhere in the result.
        EXPECT_EQ(built.address.find(server), std::string::npos) << built.address;
        EXPECT_FALSE(built.fromServer);
    }
}

TEST(WelcomeAddress, ValuesGoInAsTheyAre) {
    WelcomeFacts facts;
    facts.serverAddress = "http://w.test/欢迎?";
    facts.channel = "渠 道";
    facts.adAccount = "a&b=c";
    facts.timeStamp = -5;
    const WelcomeAddress built = BuildWelcomeAddress(facts);
    EXPECT_EQ(
        built.address.rfind("http://w.test/欢迎?_channel=渠 道&_mid=&cam=&app_version=&time_stamp=-5&session_id=", 0),
        0u)
        << built.address;
    // The account is inserted unescaped, so its "&" and "=" read as extra keys in the query.
    EXPECT_NE(built.address.find("&ad_account=a&b=c&def_welcom_url="), std::string::npos) << built.address;
    // 32 hex characters, the length of an MD5 digest.
    EXPECT_EQ(built.sessionId.size(), 32u);
}

}  // namespace
