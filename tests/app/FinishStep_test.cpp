// The finish step with its services handed in: what it records in config.ini,
// the welcome address without a server address, the install result it
// reports, an attribution report whose thread cannot start, and the browser
// the welcome address opens in.
#include "app/FinishStep.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cwchar>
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
#include "sys/Win32Handle.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/BrowserProbe.h"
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

// The shell's open command for http addresses names the stand-in browser at
// program while the object lives; the earlier command comes back afterwards.
class HttpHandlerOverride {
public:
    explicit HttpHandlerOverride(const std::wstring& program) {
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, nullptr, 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
        key_.Reset(key);
        wchar_t earlier[2048] = {};
        DWORD bytes = sizeof(earlier) - sizeof(wchar_t);
        hadEarlier_ = ::RegQueryValueExW(key_.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(earlier),
                                         &bytes) == ERROR_SUCCESS;
        earlier_ = earlier;
        set_ = Set(L"\"" + program + L"\" \"%1\"");
    }
    ~HttpHandlerOverride() {
        if (hadEarlier_) {
            Set(earlier_);
        } else {
            ::RegDeleteValueW(key_.Get(), nullptr);
        }
    }
    HttpHandlerOverride(const HttpHandlerOverride&) = delete;
    HttpHandlerOverride& operator=(const HttpHandlerOverride&) = delete;

    bool IsSet() const { return set_; }

private:
    bool Set(const std::wstring& command) {
        return ::RegSetValueExW(key_.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    RegKey key_;
    bool hadEarlier_ = false;
    std::wstring earlier_;
    bool set_ = false;
};

// The address a probe's command line handed it; empty when it was handed none.
std::wstring OpenedAddress(const std::wstring& arguments) {
    int count = 0;
    const LocalMemory argv(::CommandLineToArgvW(arguments.c_str(), &count));
    if (argv.Get() == nullptr || count != 2) return {};
    return static_cast<wchar_t**>(argv.Get())[1];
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

// launch_appname, as start-up recorded it, picks the browser the welcome
// address opens in; a program that is no browser, a browser that is gone or
// none at all leaves it to the system's handler of web addresses.
TEST_F(FinishStepTest, OpensTheWelcomeAddressInTheBrowserThatLaunchedTheInstaller) {
    enum Opener { kLaunching, kHandler };
    struct Case {
        const wchar_t* launchApp;  // {launching} stands for the launching browser's path
        Opener opener;
    };
    // Nothing recorded comes first: a recorded name stays for the process.
    const Case cases[] = {
        {L"", kHandler},
        {L"{launching}", kLaunching},
        // The browser's own switches glued to its path, as some record it.
        {L"{launching} --type=renderer", kLaunching},
        {L"C:\\windows\\explorer.exe", kHandler},
        {L"C:\\nowhere\\chrome.exe --type=renderer", kHandler},
    };
    const std::wstring probe = uitest::BuildTreePath("/tests/core/browser_probe.exe");
    for (const Case& c : cases) {
        ScratchFolder browsers;
        const std::wstring launching = browsers.Path(L"chrome.exe");
        const std::wstring handler = browsers.Path(L"handler.exe");
        for (const std::wstring& copy : {launching, handler}) {
            ASSERT_TRUE(::CopyFileW(probe.c_str(), copy.c_str(), FALSE)) << WideToUtf8(copy);
        }
        const HttpHandlerOverride override(handler);
        ASSERT_TRUE(override.IsSet());

        std::wstring launchApp = c.launchApp;
        const size_t mark = launchApp.find(L"{launching}");
        if (mark != std::wstring::npos) launchApp.replace(mark, std::wcslen(L"{launching}"), launching);
        GetCacheConfig().SetLaunchAppName(launchApp);
        ASSERT_EQ(GetCacheConfig().LaunchAppName(), launchApp);

        FinishHooks hooks;
        hooks.deviceIdentity = [] { return std::string("abc"); };
        hooks.startAttribution = [] { return std::unique_ptr<CTolmarReportThread>(); };
        CFinishStep step(main_.Hwnd(), FinishServices{&package_, &server_, nullptr, &logger_}, hooks);
        step.Run(Page());
        ASSERT_TRUE(OpenWelcomePosted(main_.Hwnd()));
        step.OpenWelcome();

        const std::wstring opener = c.opener == kLaunching ? launching : handler;
        const std::wstring other = c.opener == kLaunching ? handler : launching;
        const std::wstring arguments = WaitForProbeArguments(opener);
        EXPECT_EQ(OpenedAddress(arguments), step.WelcomeUrl())
            << WideToUtf8(launchApp) << ": " << WideToUtf8(arguments);
        EXPECT_FALSE(FileExists(other + L".args")) << WideToUtf8(launchApp);
        EXPECT_EQ(ConfigValue(L"welcome_url"), step.WelcomeUrl());
    }
    // The prefix outlives the test; a later run must not meet this name.
    ::WritePrivateProfileStringW(kConfigSection, L"launch_appname", nullptr, GetCacheConfig().FilePath().c_str());
}

}  // namespace
