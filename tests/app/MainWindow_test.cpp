// The main window with its services handed in: no volume with room for the
// product, and page requests it has no page for.
#include "app/MainWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/AppInfo.h"
#include "report/EventCatalogue.h"
#include "sys/CorvanError.h"
#include "sys/Folders.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PkgMessages.h"

namespace {

constexpr DWORD kMessageBoxWaitMs = 20000;

// A machine without the product.
class CNoProduct : public IAppInfo {
public:
    bool Refresh() override { return true; }
    const std::wstring& GetInstalledPath() override { return none_; }
    const std::wstring& GetInstalledVersion() override { return none_; }
    std::wstring GetProductVersion(const std::wstring&) override { return {}; }

private:
    std::wstring none_;
};

// Answers the first message box of this process with this caption: the
// user's OK. Remembers its text.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(const wchar_t* caption)
        : thread_([this, caption] {
              const DWORD start = ::GetTickCount();
              while (::GetTickCount() - start < kMessageBoxWaitMs) {
                  if (HWND box = ::FindWindowW(L"#32770", caption)) {
                      wchar_t text[256] = {};
                      ::GetDlgItemTextW(box, 0xFFFF, text, 255);
                      seenText = text;
                      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  ::Sleep(20);
              }
          }) {}
    ~MessageBoxAnswer() { thread_.join(); }
    std::wstring seenText;

private:
    std::thread thread_;
};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowServices Services(IPkgInfo* package) {
        return MainWindowServices{package, nullptr, &noProduct_, &logger_};
    }

    // Where the window's skin manager unpacks the pictures, as in the installer.
    TempCacheFolderLifetime tempCache_;
    RecordingLogger logger_;
    CNoProduct noProduct_;
};

// Larger than any volume: the window tells the user, reports the shortage
// and gives up, which ends the run.
TEST_F(MainWindowTest, NoVolumeWithRoomReportsTellsAndGivesUp) {
    pagetest::CFakePkgInfo huge(int64_t{1} << 60);
    std::wstring seen;
    {
        MessageBoxAnswer answer(L"错误");
        EXPECT_THROW(MainWindow window(Services(&huge)), CorvanError);
        seen = answer.seenText;
    }
    EXPECT_EQ(seen, L"磁盘空间不足，无法创建软件缓存");
    const auto errors = uitest::Named(logger_, catalogue::event::kInstallPathError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].texts.at(catalogue::prop::kErrorStatus), "最大磁盘空间不足");
}

TEST_F(MainWindowTest, PageNumbersWithoutAPageLeaveTheCurrentOne) {
    pagetest::CFakePkgInfo small(1024);
    MainWindow window(Services(&small));
    ASSERT_EQ(window.CurrentPage(), kPageFirst);
    for (const WPARAM page : {WPARAM{5}, WPARAM{1000}, static_cast<WPARAM>(-1)}) {
        ::SendMessageW(window.Hwnd(), WM_PKG_GOTO_PAGE, page, 0);
        EXPECT_EQ(window.CurrentPage(), kPageFirst) << page;
        EXPECT_FALSE(window.ShowPage(static_cast<int32_t>(page))) << page;
    }
}

}  // namespace
