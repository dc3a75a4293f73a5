// The finish step with its services handed in: what it records in config.ini,
// the welcome address without a server address, the install result it
// reports, and an attribution report whose thread cannot start.
#include "app/FinishStep.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CacheConfig.h"
#include "core/WelcomeAddress.h"
#include "pages/FinishedView.h"
#include "report/EventCatalogue.h"
#include "server/ServerInfo.h"
#include "server/TolmarReportThread.h"
#include "sys/CorvanError.h"
#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/TextEncoding.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PkgMessages.h"
#include "ui/ResourceManager.h"

namespace {

// A channel that named no welcome page and asks for attribution.
class CFakeServerInfo : public IServerInfo {
public:
    int32_t GetStatus() override { return kDone; }
    const char* GetWelcomeUrl() override { return ""; }
    const char* GetAdAccountName() override { return ""; }
    bool IsAttributionWanted() override { return true; }
    const char* GetAppId() override { return ""; }
    const char* GetAppName() override { return ""; }
    void ClearWelcomeUrl() override {}
};

std::wstring ConfigValue(const wchar_t* key) {
    wchar_t buffer[2048] = {};
    ::GetPrivateProfileStringW(kConfigSection, key, L"<missing>", buffer, 2047, GetCacheConfig().FilePath().c_str());
    return buffer;
}

bool OpenWelcomePosted(HWND window) {
    MSG msg;
    return ::PeekMessageW(&msg, window, WM_PKG_OPEN_WELCOME, WM_PKG_OPEN_WELCOME, PM_REMOVE) != FALSE;
}

class FinishStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryPath(GetProductDataFolder()));
        skin_ = new CResourceManager(&logger_, cache_.Folder());
        main_.view = std::make_unique<CFinishedView>(main_.Hwnd(), skin_, &logger_);
        logger_.mid = "mid-of-this-machine";
    }
    void TearDown() override {
        main_.view.reset();
        skin_->Release();
    }
    CFinishedView& Page() { return static_cast<CFinishedView&>(*main_.view); }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    pagetest::CMainHost main_;
    pagetest::CFakePkgInfo package_{1024};
    CFakeServerInfo server_;
};

TEST_F(FinishStepTest, RecordsReportsAndOpensTheHelpPageWhenTheServerNamedNone) {
    int attributionStarts = 0;
    FinishHooks hooks;
    hooks.deviceIdentity = [] { return std::string("abc"); };
    hooks.startAttribution = [&attributionStarts]() -> std::unique_ptr<CTolmarReportThread> {
        ++attributionStarts;
        throw CorvanError("Can't create thread");
    };
    CFinishStep step(main_.Hwnd(), FinishServices{&package_, &server_, nullptr, &logger_}, hooks);
    ASSERT_NO_THROW(step.Run(Page()));

    // The report that could not start stays quiet, and the flow goes on.
    EXPECT_EQ(attributionStarts, 1);
    EXPECT_TRUE(OpenWelcomePosted(main_.Hwnd()));

    EXPECT_EQ(ConfigValue(L"install"), L"1");
    EXPECT_EQ(ConfigValue(L"is_sem"), L"0");
    EXPECT_EQ(ConfigValue(L"cam"), L"900150983cd24fb0d6963f7d28e17f72");  // MD5 of "abc"
    EXPECT_EQ(ConfigValue(L"mid"), L"mid-of-this-machine");
    EXPECT_EQ(ConfigValue(L"app_id"), L"81974195");
    EXPECT_EQ(ConfigValue(L"app_version"), L"3.6.14.1");

    const std::string address = WideToUtf8(step.WelcomeUrl());
    const std::string help = HelpPageAddress();
    EXPECT_EQ(address.rfind(help, 0), 0u) << address;
    EXPECT_NE(address.find("&_mid=mid-of-this-machine&cam=900150983cd24fb0d6963f7d28e17f72&app_version=3.6.14.1"),
              std::string::npos)
        << address;
    EXPECT_NE(address.find("&session_id=" + WideToUtf8(ConfigValue(L"session_id"))), std::string::npos) << address;
    EXPECT_EQ(address.find("&ad_account="), std::string::npos) << address;
    EXPECT_EQ(address.find("&def_welcom_url="), std::string::npos) << address;

    const auto results = uitest::Named(logger_, catalogue::event::kSoftInstallResult);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].texts.at(catalogue::prop::kInstallStatus), "安装成功");
    EXPECT_EQ(results[0].texts.at(catalogue::prop::kSoftPackageName), "window_tests");
    EXPECT_EQ(results[0].texts.at(catalogue::prop::kInstallType), "安装器");
}

}  // namespace
