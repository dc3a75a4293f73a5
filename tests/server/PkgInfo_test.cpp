/*
 * Runs CPkgInfo against the local cloud, whose behaviour each test sets with cloud::Set. It checks
 * what the object stores and which requests reached the gateway. Constructing CPkgInfo starts the
 * query by itself, and the tests poll GetStatus until it leaves kRunning. They then read the
 * stored values and the cloud's request and connection logs. Destroying the object must stop a
 * query that is still running.
 */
#include "server/PkgInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "server/ServerConstants.h"
#include "tests/support/LocalCloud.h"

using cloud::CloudTest;

namespace {

class PkgInfoTest : public CloudTest {
protected:
    // True once the query has left kRunning. False if it is still running when the 20000 wait
    // ends.
    bool WaitForAnswer(CPkgInfo& info) {
        return WaitUntil([&] { return info.GetStatus() != IPkgInfo::kRunning; }, 20000);
    }
};

}  // namespace

TEST_F(PkgInfoTest, StoresTheGatewaysAnswer) {
    cloud::Set("version_code=3.6.0.1&package_size=1048576");
    CPkgInfo info;
    ASSERT_TRUE(WaitForAnswer(info));
    EXPECT_EQ(info.GetStatus(), IPkgInfo::kDone);
    EXPECT_STREQ(info.GetVersionCode(), "3.6.0.1");
    EXPECT_EQ(info.GetPackageSize(), 1048576);
    // The scenario sets no installation size, so the parser's default is stored.
    EXPECT_EQ(info.GetInstallationSize(), 58990592);
    ASSERT_EQ(info.GetUrlCount(), 1);
    EXPECT_STREQ(info.GetUrl(0), "http://127.0.0.3:18080/pkg/tarvel_setup.exe");
    // An index past the last URL yields nullptr rather than failing.
    EXPECT_EQ(info.GetUrl(1), nullptr);
    ASSERT_NE(info.GetMd5(), nullptr);
    EXPECT_EQ(std::string(info.GetMd5()).size(), 32u);

    const auto requests = cloud::Requests("gateway_name");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/applicationService/installer/getAppVersion");
    EXPECT_EQ(requests[0].query.rfind("appId=81974195&versionCode=", 0), 0u) << requests[0].query;
    EXPECT_EQ(requests[0].host, endpoints::kGatewayHost);
    EXPECT_TRUE(cloud::Requests("gateway_fallback").empty());

    // Reset returns the getters to their empty state: null text, and zero counts and sizes.
    info.Reset();
    EXPECT_EQ(info.GetVersionCode(), nullptr);
    EXPECT_EQ(info.GetUrlCount(), 0);
    EXPECT_EQ(info.GetPackageSize(), 0);
}

TEST_F(PkgInfoTest, GatewayDownByNameIsAskedAtItsFallbackAddress) {
    cloud::Set("gateway_name=down");
    CPkgInfo info;
    ASSERT_TRUE(WaitForAnswer(info));
    EXPECT_EQ(info.GetStatus(), IPkgInfo::kDone);
    const auto requests = cloud::Requests("gateway_fallback");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, endpoints::kGatewayFallbackIp);
}

TEST_F(PkgInfoTest, AnAnswerThatIsNoSuccessEndsTheQuery) {
    for (const char* scenario : {"pkg_code=server.busy", "pkg_body=<html>busy</html>", "pkg_body={\"code\":1}"}) {
        // Each scenario starts from a reset cloud, so the request count below covers only this
        // query.
        cloud::Control("reset");
        cloud::Set(scenario);
        CPkgInfo info;
        ASSERT_TRUE(WaitForAnswer(info));
        EXPECT_EQ(info.GetStatus(), IPkgInfo::kFailed) << scenario;
        // A retry would come after one pause; none comes within three.
        EXPECT_FALSE(
            WaitUntil([] { return cloud::Requests("gateway_name").size() > 1; }, 3 * server::kPkgInfoRetryPauseMs))
            << scenario;
    }
}

TEST_F(PkgInfoTest, KeepsAskingEvery300MsWhileBothAddressesAreDown) {
    cloud::Set("gateway_name=down&gateway_fallback=down");
    // Each entry is a connection made by name; fallback connections are counted separately.
    auto passes = [] { return cloud::Connections("gateway_name"); };
    {
        CPkgInfo info;
        ASSERT_TRUE(WaitUntil([&] { return passes().size() >= 5; }, 20000));
        // After at least five passes the query is still running, since no address has answered.
        EXPECT_EQ(info.GetStatus(), IPkgInfo::kRunning);
    }
    // Each pass asks by name, then at the fallback address, then pauses.
    const auto byName = passes();
    // The last pass may be cut off by the destructor before it reaches the fallback address, hence
    // one fewer fallback connection is allowed.
    EXPECT_GE(cloud::Connections("gateway_fallback").size(), byName.size() - 1);
    const std::vector<double> gaps = cloud::GapsMs(byName);
    // Gaps between passes by name sit around the 300 ms pause: none shorter than 290 ms, and a
    // median of at most 450 ms.
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 290.0);
    EXPECT_LE(cloud::Median(gaps), 450.0);
}

TEST_F(PkgInfoTest, AStopEndsAQueryTheGatewayNeverAnswersWithinASecond) {
    cloud::Set("gateway_name=silent");
    auto info = std::make_unique<CPkgInfo>();
    ASSERT_TRUE(WaitUntil([] { return !cloud::Requests("gateway_name").empty(); }, 20000));
    const auto start = std::chrono::steady_clock::now();
    // Destroying the object is the stop. It must return in under a second even though the gateway
    // never replies.
    info.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The thread ended before it turned to the fallback address.
    EXPECT_TRUE(cloud::Requests("gateway_fallback").empty());
}
