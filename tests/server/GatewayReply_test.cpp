/*
 * Tests the pure functions that build gateway request paths and turn reply bodies into records:
 * package info, channel info, the banner animation and the split of a banner URL. The package and
 * channel parsers report a failure by throwing CorvanError with a short cause text. The banner
 * parser and the address splitter instead return an empty string or false. FailureOf catches the
 * exception so that tables of bodies can be compared against their expected causes.
 */
#include "server/GatewayReply.h"

#include <gtest/gtest.h>

#include <string>

#include "sys/CorvanError.h"

namespace {

// Returns the thrown error's text, or an empty string when the body parsed. The channel flag
// selects the channel parser instead of the package parser.
std::string FailureOf(std::string_view body, bool channel) {
    try {
        if (channel) {
            ParseServerInfoReply(body);
        } else {
            ParsePkgInfoReply(body);
        }
    } catch (const CorvanError& error) {
        return error.what();
    }
    return {};
}

}  // namespace

TEST(PkgInfoReply, SizesFallBackToDefaultsAndAbsentTextsStayEmpty) {
    // A size of "0" counts as absent, so size and the missing installationSize both take the fixed
    // defaults checked below. A lone downloadUrl becomes a single entry.
    const PkgRecord record =
        ParsePkgInfoReply(R"({"code":"server.success","data":{"downloadUrl":"http://h/a.exe","size":"0"}})");
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].url, "http://h/a.exe");
    EXPECT_EQ(record.size, 23068672);
    EXPECT_EQ(record.installationSize, 58990592);
    EXPECT_TRUE(record.md5.empty());
    EXPECT_TRUE(record.versionCode.empty());
}

TEST(PkgInfoReply, ReadsEveryMemberInEitherNumberForm) {
    const PkgRecord record =
        ParsePkgInfoReply(R"({"code":"server.success","data":{"softwareCode":"sc","versionCode":"3.1.0.0","md5":"abc",)"
                          R"("size":1048576,"installationSize":"99999999999 bytes"}})");
    EXPECT_EQ(record.softwareCode, "sc");
    EXPECT_EQ(record.versionCode, "3.1.0.0");
    EXPECT_EQ(record.md5, "abc");
    EXPECT_EQ(record.size, 1048576);
    EXPECT_EQ(record.installationSize, 99999999999);
    EXPECT_TRUE(record.entries.empty());
}

TEST(PkgInfoReply, FailuresNameTheirCause) {
    // Unparsable text, including trailing content after a valid object, gives the parse error. A
    // missing code or data, or a non-object root, gives the member error. Any code other than the
    // success string, even a number, gives the request error.
    const struct {
        const char* body;
        const char* failure;
    } cases[] = {
        {"", "parse decrypt data error"},
        {"<html>", "parse decrypt data error"},
        {R"({"code":"server.success"} trailing)", "parse decrypt data error"},
        {R"({"data":{}})", "member not exist"},
        {R"({"code":"server.success"})", "member not exist"},
        {R"([1,2])", "member not exist"},
        {R"({"code":"server.busy","data":{}})", "request error"},
        {R"({"code":7,"data":{}})", "request error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf(c.body, false), c.failure) << c.body;
    // 100000 nested arrays must give the ordinary parse error, so deep nesting is handled like any
    // other bad body.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(FailureOf(deep, false), "parse decrypt data error");
}

TEST(PkgInfoReply, EntriesAreOrderedBySecondIntegerStably) {
    // Entries are ordered by the third member, highest first, and ties keep their input order: 9
    // (d), then 5 (b), then 1 (a) before 1 (c), giving dbac.
    std::vector<DownloadEntry> entries = {{0, "a", 1}, {0, "b", 5}, {0, "c", 1}, {0, "d", 9}};
    OrderDownloadEntries(entries);
    std::string order;
    for (const auto& entry : entries)
        order += entry.url;
    EXPECT_EQ(order, "dbac");
}

TEST(PkgInfoPath, CarriesVersionAndSystemWidth) {
    // An empty version is sent as 0.9.0.1. The flag chooses packageSystemSupport 2 when true and 1
    // when false, and the app id is fixed in the path.
    EXPECT_EQ(BuildPkgInfoPath("1.2.3.4", true),
              "/applicationService/installer/getAppVersion?appId=81974195&versionCode=1.2.3.4&packageSystemSupport=2");
    EXPECT_EQ(BuildPkgInfoPath("", false),
              "/applicationService/installer/getAppVersion?appId=81974195&versionCode=0.9.0.1&packageSystemSupport=1");
    EXPECT_EQ(BuildWelcomePath("abc"), "/applicationService/channel/welcome?channel=abc");
}

TEST(ServerInfoReply, NumbersBecomeTextAndTheFlagIsRead) {
    // appId arrives as a number and is kept as its decimal text, and the absent welcome URL stays
    // empty. The last check shows that the number 2 also sets the attribution flag.
    const ChannelRecord record =
        ParseServerInfoReply(R"({"code":"server.success","data":{"appId":81974195,"appName":"T","tolmarOcpc":true,)"
                             R"("advertisingAccountName":"acc"}})");
    EXPECT_EQ(record.appId, "81974195");
    EXPECT_EQ(record.appName, "T");
    EXPECT_TRUE(record.attributionWanted);
    EXPECT_EQ(record.adAccountName, "acc");
    EXPECT_EQ(record.welcomeUrl, "");
    EXPECT_TRUE(ParseServerInfoReply(R"({"code":"server.success","data":{"tolmarOcpc":2}})").attributionWanted);
}

TEST(ServerInfoReply, OtherShapesGiveAnEmptyRecordAndBadTypesFail) {
    // Unlike the package parser, a missing code or data, or a non-success code, gives an empty
    // record instead of a failure. Only bad text or a wrongly typed member throws, and a numeric
    // code counts as a wrongly typed member here.
    for (const char* body :
         {R"({})", R"({"code":"server.busy","data":{"appId":"x"}})", R"({"code":"server.success"})"}) {
        const ChannelRecord record = ParseServerInfoReply(body);
        EXPECT_TRUE(record.appId.empty() && record.welcomeUrl.empty() && !record.attributionWanted) << body;
    }
    EXPECT_EQ(FailureOf("", true), "parse decrypt data error");
    EXPECT_EQ(FailureOf(R"({"code":1,"data":{}})", true), "unexpected member type");
    EXPECT_EQ(FailureOf(R"({"code":"server.success","data":{"tolmarOcpc":"yes"}})", true), "unexpected member type");
}

TEST(BannerReply, OnlyASuccessfulReplyNamesTheAnimation) {
    // The code must match the success string exactly, so a trailing space fails, and gif_url must
    // be a string under data.ProductsShow. Every other shape, including bodies that are not JSON,
    // gives an empty URL without throwing.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"code":"server.success","data":{"ProductsShow":{"gif_url":"http://cdn/b.gif"}}})", "http://cdn/b.gif"},
        {R"({"code":"server.fail","data":{"ProductsShow":{"gif_url":"http://cdn/b.gif"}}})", ""},
        {R"({"code":"server.success ","data":{"ProductsShow":{"gif_url":"http://cdn/b.gif"}}})", ""},
        {R"({"code":"server.success","data":{"ProductsShow":{"gif_url":7}}})", ""},
        {R"({"code":"server.success","data":{"ProductsShow":{}}})", ""},
        {R"({"code":"server.success","data":[1]})", ""},
        {R"({"code":"server.success"})", ""},
        {R"([])", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& [body, url] : cases)
        EXPECT_EQ(ParseBannerReply(body), url) << body;
    EXPECT_EQ(BuildBannerPath(), "/applicationService/app/installerConfig?appId=81974195");
}

TEST(BannerAddress, HostPortAndEveryPathSegment) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        uint16_t port;
        const char* path;
    };
    // Empty segments around the host and inside the path are dropped. A scheme is required, and
    // the host must be followed by at least one named path segment. The port must be a single
    // decimal value from 1 to 65535, and 80 is used when an http URL gives none.
    const Case cases[] = {
        {"http://cdn.example/banner.gif", true, "cdn.example", 80, "/banner.gif"},
        {"https://127.0.0.3:18080/a/b/banner.gif", true, "127.0.0.3", 18080, "/a/b/banner.gif"},
        {"http:///cdn//a///b.gif", true, "cdn", 80, "/a/b.gif"},
        {"http://cdn/", false, "", 0, ""},
        {"cdn/b.gif", false, "", 0, ""},
        {"http://cdn:1:2/b.gif", false, "", 0, ""},
        {"http://cdn:0/b.gif", false, "", 0, ""},
        {"http://cdn:65536/b.gif", false, "", 0, ""},
        {"http://cdn:port/b.gif", false, "", 0, ""},
    };
    // ASSERT stops at the first wrong result, so the member checks never run on a failed split.
    for (const Case& c : cases) {
        BannerAddress address;
        ASSERT_EQ(SplitBannerAddress(c.url, address), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.path, c.path) << c.url;
    }
}
