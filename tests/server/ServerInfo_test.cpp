/*
 * Runs CServerInfo against the local cloud, with a channel stored in the shared settings. It
 * checks the stored channel answer, the retry count and the failure cases. As with the package
 * query, construction starts the work and the tests wait for GetStatus to leave kRunning.
 */
#include "server/ServerInfo.h"

#include <gtest/gtest.h>

#include "core/SharedSettings.h"
#include "tests/support/LocalCloud.h"

using cloud::CloudTest;

namespace {

class ServerInfoTest : public CloudTest {
protected:
    bool WaitForAnswer(CServerInfo& info) {
        return WaitUntil([&] { return info.GetStatus() != IServerInfo::kRunning; }, 20000);
    }
};

}  // namespace

TEST_F(ServerInfoTest, StoresTheChannelsAnswer) {
    // The channel becomes the welcome query parameter checked at the end.
    GetSharedSettings().SetChannel("abc");
    CServerInfo info;
    ASSERT_TRUE(WaitForAnswer(info));
    EXPECT_EQ(info.GetStatus(), IServerInfo::kDone);
    EXPECT_STREQ(info.GetAppId(), "81974195");
    EXPECT_STREQ(info.GetAppName(), "Tarvel");
    EXPECT_STREQ(info.GetAdAccountName(), "local-account");
    EXPECT_TRUE(info.IsAttributionWanted());
    EXPECT_STREQ(info.GetWelcomeUrl(), "http://127.0.0.7:18080/welcome");
    // After ClearWelcomeUrl the getter returns an empty string, not null.
    info.ClearWelcomeUrl();
    EXPECT_STREQ(info.GetWelcomeUrl(), "");
    const auto requests = cloud::Requests("gateway_name");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path + "?" + requests[0].query, "/applicationService/channel/welcome?channel=abc");
}

TEST_F(ServerInfoTest, NoChannelMeansNoQuery) {
    // Without a channel the query finishes as done with empty values, and the cloud logs no
    // traffic at all.
    CServerInfo info;
    ASSERT_TRUE(WaitForAnswer(info));
    EXPECT_EQ(info.GetStatus(), IServerInfo::kDone);
    EXPECT_STREQ(info.GetAppId(), "");
    EXPECT_TRUE(cloud::Log().empty());
}

TEST_F(ServerInfoTest, TheThirdAttemptIsTheLast) {
    GetSharedSettings().SetChannel("abc");
    // The first two welcome requests fail and the third succeeds, so three requests are made and
    // the result is kDone.
    cloud::Set("welcome_fail=2");
    {
        CServerInfo info;
        ASSERT_TRUE(WaitForAnswer(info));
        EXPECT_EQ(info.GetStatus(), IServerInfo::kDone);
        EXPECT_STREQ(info.GetAppId(), "81974195");
    }
    const auto attempts = cloud::Requests("gateway_name");
    ASSERT_EQ(attempts.size(), 3u);
    for (double gap : cloud::GapsMs(attempts)) {
        EXPECT_GE(gap, 290.0);  // the 300 ms pause
        EXPECT_LE(gap, 550.0);
    }

    cloud::Control("reset");
    // Three failures use up every attempt, so the status becomes kFailed.
    cloud::Set("welcome_fail=3");
    CServerInfo failing;
    ASSERT_TRUE(WaitForAnswer(failing));
    EXPECT_EQ(failing.GetStatus(), IServerInfo::kFailed);
}

TEST_F(ServerInfoTest, AWrongFlagTypeFailsTheQuery) {
    GetSharedSettings().SetChannel("abc");
    // A string where the flag must be a bool or a number makes the parser throw, which ends the
    // query as kFailed.
    cloud::Set("welcome_body={\"code\":\"server.success\",\"data\":{\"tolmarOcpc\":\"yes\"}}");
    CServerInfo info;
    ASSERT_TRUE(WaitForAnswer(info));
    EXPECT_EQ(info.GetStatus(), IServerInfo::kFailed);
}
