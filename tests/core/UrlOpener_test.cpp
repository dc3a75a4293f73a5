#include "core/UrlOpener.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sys/Browser.h"
#include "sys/FileUtil.h"
#include "sys/TextEncoding.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr wchar_t kUrl[] = L"http://127.0.0.7:18080/welcome?_channel=abc&cam=1";

struct Launched {
    std::wstring file;
    std::wstring parameters;
};

void ExpectOpenUrlEvent(RecordingLogger& logger, int32_t type, int32_t count, const std::string& names) {
    ASSERT_EQ(logger.events.size(), 1u);
    const RecordingLogger::Event& event = logger.events[0];
    EXPECT_EQ(event.name, "vOpenUrl");
    EXPECT_EQ(event.ints, (std::map<std::string, int32_t>{{"browser_num", count}, {"launch_app_type", type}}));
    EXPECT_EQ(event.texts, (std::map<std::string, std::string>{{"browser_name", names}}));
    EXPECT_TRUE(event.bools.empty());
}

// The launching browser is started through the shell with the address as
// its one parameter, even when a value in it holds blanks and quotes that
// would otherwise pass switches of the browser's own.
TEST(UrlOpener, StartedFromABrowserOpensTheAddressThereAsOneArgument) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ScratchFolder scratch;
    const std::wstring chrome = scratch.Path(L"chrome.exe");
    ASSERT_TRUE(::CopyFileW((GetDirectoryPart(self) + L"browser_probe.exe").c_str(), chrome.c_str(), FALSE));

    const std::wstring url = std::wstring(kUrl) + L"&ad_account=a \" --new-window file:///C:/x \\";
    RecordingLogger logger;
    EXPECT_EQ(OpenUrlInBrowser(url, chrome, UrlOpenerServices{&logger, ShellOpen}), kLaunchLaunchingBrowser);
    ExpectOpenUrlEvent(logger, kLaunchLaunchingBrowser, 0, "");
    const std::wstring arguments = WaitForProbeArguments(chrome);
    int count = 0;
    const LocalMemory argv(::CommandLineToArgvW(arguments.c_str(), &count));
    ASSERT_NE(argv.Get(), nullptr);
    ASSERT_EQ(count, 2) << WideToUtf8(arguments);
    EXPECT_EQ(static_cast<wchar_t**>(argv.Get())[1], url);
}

// An address of another scheme would reach its handler from an elevated
// process; the help page is opened instead.
TEST(UrlOpener, AnAddressOfAnotherSchemeOpensTheHelpPage) {
    for (const wchar_t* url : {L"file:///C:/windows/system32/notepad.exe", L"C:\\windows\\notepad.exe",
                               L"tarvel-handler://run?x=1", L"ms-settings:"}) {
        RecordingLogger logger;
        std::vector<Launched> launched;
        const UrlOpenerServices services{&logger, [&](const std::wstring& file, const std::wstring& parameters) {
                                             launched.push_back({file, parameters});
                                         }};
        EXPECT_EQ(OpenUrlInBrowser(url, L"", services), kLaunchDefaultHandler);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0].file, L"http://127.0.0.7:18080/help") << WideToUtf8(url);
    }
}

// Here no browser ran before this test program was written and none is the
// user's choice: the address goes to the system's own handler.
TEST(UrlOpener, WithoutABrowserTheAddressItselfIsOpened) {
    RecordingLogger logger;
    std::vector<Launched> launched;
    const UrlOpenerServices services{&logger, [&](const std::wstring& file, const std::wstring& parameters) {
                                         launched.push_back({file, parameters});
                                     }};
    EXPECT_EQ(OpenUrlInBrowser(kUrl, L"C:\\windows\\explorer.exe", services), kLaunchDefaultHandler);
    ExpectOpenUrlEvent(logger, kLaunchDefaultHandler, 0, "");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].file, kUrl);
    EXPECT_EQ(launched[0].parameters, L"");
}

}  // namespace
