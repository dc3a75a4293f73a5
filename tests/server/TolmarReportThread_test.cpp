/*
 * Tests CTolmarReportThread, which posts one attribution form to the local cloud on its own thread
 * and ends with exit code 0 on success or 1 otherwise. Each run gets a TolmarReportEnvironment
 * built from a stub IServerInfo, a logger that reports a fixed mid, the built companion DLL that
 * yields the uid, a fixed device identity and a product version. RunToEnd waits for the thread and
 * reads its exit code. Other tests destroy the object mid-run to check that a stop ends it
 * quickly.
 */
#include "server/TolmarReportThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SharedSettings.h"
#include "server/ServerInfo.h"
#include "sys/FileUtil.h"
#include "sys/SystemLibrary.h"
#include "tests/support/LocalCloud.h"

using cloud::CloudTest;

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// A fixed device identity; the form carries kIdentityMd5 in its place.
constexpr char kIdentity[] = "00-1A-2B-3C-4D-5E";
constexpr char kIdentityMd5[] = "3542869c3b6ec293a0013a9484664e4d";
// The longest wait for a report thread to end before RunToEnd gives up.
constexpr DWORD kReportEndMs = 15000;

// A stub that is always done and always wants attribution, with a fixed app id and a name chosen
// per test. An empty name is one of the cases that blocks the post.
class NamedServerInfo final : public IServerInfo {
public:
    explicit NamedServerInfo(std::string appName) : appName_(std::move(appName)) {}
    int32_t GetStatus() override { return kDone; }
    const char* GetWelcomeUrl() override { return ""; }
    const char* GetAdAccountName() override { return ""; }
    bool IsAttributionWanted() override { return true; }
    const char* GetAppId() override { return "81974195"; }
    const char* GetAppName() override { return appName_.c_str(); }
    void ClearWelcomeUrl() override {}

private:
    std::string appName_;
};

class MidLogger final : public RecordingLogger {
public:
    // The value expected in the form's mid field.
    std::string GetMid() override { return "mid-7"; }
};

// The companion DLL as the build made it, beside the analytics SDK.
std::wstring BuiltTolmarUid() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The DLL is taken from qpx, two directories above the test executable.
    const std::wstring relative = GetDirectoryPart(self) + L"..\\..\\qpx\\" + kTolmarUidLibraryName;
    // GetFullPathNameW resolves the .. parts, so the returned path is absolute.
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::string UidFrom(const std::wstring& library) {
    const ModuleHandle module(LoadLibraryAtPath(library));
    using GetTolmarUidFn = int(__cdecl*)(char*, int);
    const auto getUid =
        reinterpret_cast<GetTolmarUidFn>(reinterpret_cast<void*>(::GetProcAddress(module.Get(), "GetTolmarUID")));
    // The buffer holds 32 characters plus the terminator, matching the 32-character uid the test
    // expects. If the export is missing, the result stays empty.
    char uid[33] = {};
    if (getUid) getUid(uid, sizeof uid);
    return uid;
}

class TolmarReportTest : public CloudTest {
protected:
    // The stored channel is sent as url_channel.
    TolmarReportTest() { GetSharedSettings().SetChannel("abc"); }

    TolmarReportEnvironment Environment(const std::wstring& productVersion = L"") {
        TolmarReportEnvironment environment;
        environment.serverInfo = &serverInfo_;
        environment.logger = &logger_;
        environment.uidLibraryPath = BuiltTolmarUid();
        environment.deviceIdentity = kIdentity;
        environment.productVersion = productVersion;
        return environment;
    }

    // Runs a report to its end; its exit code.
    static DWORD RunToEnd(TolmarReportEnvironment environment) {
        CTolmarReportThread report(std::move(environment));
        // STILL_ACTIVE stands for a thread that did not end within kReportEndMs. Either way, the
        // report object is destroyed when the function returns.
        if (::WaitForSingleObject(report.GetThreadHandle(), kReportEndMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeThread(report.GetThreadHandle(), &code);
        return code;
    }

    NamedServerInfo serverInfo_{"Tarvel"};
    MidLogger logger_;
};

}  // namespace

TEST_F(TolmarReportTest, PostsTheSevenFieldsInNameOrder) {
    const std::string uid = UidFrom(BuiltTolmarUid());
    ASSERT_EQ(uid.size(), 32u);
    struct Case {
        const wchar_t* productVersion;
        const char* sentVersion;
    };
    for (const auto& [productVersion, sentVersion] : {Case{L"2.5.0.1", "2.5.0.1"}, Case{L"", "0.9.0.1"}}) {
        cloud::Control("reset");
        EXPECT_EQ(RunToEnd(Environment(productVersion)), 0u) << sentVersion;
        const auto posts = cloud::Requests("attribution", "POST");
        ASSERT_EQ(posts.size(), 1u) << sentVersion;
        EXPECT_EQ(posts[0].path, "/v1/install/tolmar");
        EXPECT_EQ(posts[0].host, endpoints::kAttributionHost);
        // The expected list is in key order. The uid must match what the DLL returns when called
        // directly.
        const Form expected = {{"app_id", "81974195"}, {"app_version", sentVersion}, {"cam", kIdentityMd5},
                               {"mid", "mid-7"},       {"product_name", "Tarvel"},   {"uid", uid},
                               {"url_channel", "abc"}};
        EXPECT_EQ(posts[0].form, expected) << sentVersion;
    }
}

TEST_F(TolmarReportTest, AttemptsUntilABodyComesBack) {
    struct Case {
        const char* attribution;
        size_t connections;
        DWORD exitCode;
    };
    // With up there is one connection and success. With text a body comes back but the report
    // still ends with 1 after one connection. With down there are three connections, then exit 1.
    const Case cases[] = {{"up", 1, 0}, {"text", 1, 1}, {"down", 3, 1}};
    for (const Case& c : cases) {
        cloud::Control("reset");
        cloud::Set(std::string("attribution=") + c.attribution);
        EXPECT_EQ(RunToEnd(Environment()), c.exitCode) << c.attribution;
        const auto connections = cloud::Connections("attribution");
        ASSERT_EQ(connections.size(), c.connections) << c.attribution;
        // Gaps between attempts must fall between 280 and 900 ms.
        for (double gap : cloud::GapsMs(connections)) {
            EXPECT_GE(gap, 280) << c.attribution;
            EXPECT_LE(gap, 900) << c.attribution;
        }
    }
}

TEST_F(TolmarReportTest, NothingIsSentWithoutUidOrProductName) {
    NamedServerInfo nameless("");
    TolmarReportEnvironment noUid = Environment();
    // A path with no DLL behind it leaves the uid empty.
    noUid.uidLibraryPath = GetDirectoryPart(BuiltTolmarUid()) + L"Missing.dll";
    TolmarReportEnvironment noName = Environment();
    noName.serverInfo = &nameless;
    TolmarReportEnvironment noServerInfo = Environment();
    noServerInfo.serverInfo = nullptr;
    // Each missing input ends the thread with 1, and none of them opens a connection.
    for (const TolmarReportEnvironment* environment : {&noUid, &noName, &noServerInfo})
        EXPECT_EQ(RunToEnd(*environment), 1u);
    EXPECT_TRUE(cloud::Connections("attribution").empty());
}

TEST_F(TolmarReportTest, AStopEndsTheReportWithinASecond) {
    // Silent: the stop comes while the report waits for a reply; down: while
    // it pauses before the next attempt.
    for (const char* attribution : {"silent", "down"}) {
        cloud::Control("reset");
        cloud::Set(std::string("attribution=") + attribution);
        auto report = std::make_unique<CTolmarReportThread>(Environment());
        HANDLE thread = nullptr;
        // The copied handle stays open after the report is destroyed, so the exit code can still
        // be read.
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), report->GetThreadHandle(), ::GetCurrentProcess(), &thread,
                                      0, FALSE, DUPLICATE_SAME_ACCESS));
        const KernelHandle threadCopy(thread);
        ASSERT_TRUE(WaitUntil([] { return !cloud::Connections("attribution").empty(); }, 10000)) << attribution;
        const DWORD stopped = ::GetTickCount();
        // Destroying the report is the stop. It must return within a second in both scenarios.
        report.reset();
        EXPECT_LT(::GetTickCount() - stopped, 1000u) << attribution;
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeThread(threadCopy.Get(), &code);
        // A stopped report ends with 1 and makes at most two connections.
        EXPECT_EQ(code, 1u) << attribution;
        EXPECT_LE(cloud::Connections("attribution").size(), 2u) << attribution;
    }
}
