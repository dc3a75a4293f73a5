// The close procedure of the begin and the custom-install pages: the cancel
// dialog opened by the close button or WM_CLOSE, answered from another
// thread the way the user would.
#include "pages/CancelPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "pages/BeginView.h"
#include "pages/CustomeView.h"
#include "pages/DialogWindows.h"
#include "report/EventCatalogue.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ResourceManager.h"

namespace {

using Click = RecordingLogger::Click;

// Used only by the begin page's case; it is the close button's index in that page's widget list.
constexpr int32_t kBeginCloseButton = 4;

class CancelPromptTest : public ::testing::Test {
protected:
    void SetUp() override { skin_ = new CResourceManager(&logger_, cache_.Folder()); }
    void TearDown() override { skin_->Release(); }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    // A package of size 0, for the custom page's view.
    pagetest::CFakePkgInfo package_{0};
};

TEST_F(CancelPromptTest, ConfirmingEndsTheInstallerAndDecliningReturnsToThePage) {
    struct Case {
        const char* what;
        bool beginPage;
        bool byCloseButton;
        POINT answer;
        std::vector<Click> clicks;
        const char* cancelledFrom;  // windows_name of pCancelInstall, or null
    };
    // kFirstButton confirms, kSecondButton declines, and the dialog's close button dismisses it
    // without recording a click.
    const Case cases[] = {
        {"begin page, close button, declined",
         true,
         true,
         pagetest::kSecondButton,
         {{"0001", "0001"}, {"0005", "0002"}},
         nullptr},
        {"begin page, WM_CLOSE, confirmed", true, false, pagetest::kFirstButton, {{"0005", "0001"}}, "立即安装"},
        {"custom page, WM_CLOSE, confirmed", false, false, pagetest::kFirstButton, {{"0006", "0001"}}, "自定义安装"},
        {"custom page, WM_CLOSE, closed", false, false, pagetest::kCloseButton, {}, nullptr},
    };
    for (const Case& c : cases) {
        logger_.clicks.clear();
        logger_.events.clear();
        // A fresh main window for each case, so a hidden window or a posted quit from one case
        // cannot affect the next.
        pagetest::CMainHost main;
        std::function<HWND()> openDialog;
        if (c.beginPage) {
            auto page = std::make_unique<CBeginView>(main.Hwnd(), skin_, &logger_);
            // The raw pointer is kept before ownership moves to the main window, so the test can
            // check afterwards that no dialog stays open.
            openDialog = [&, raw = page.get()] { return raw->CancelDialog(); };
            main.view = std::move(page);
        } else {
            auto page = std::make_unique<CCustomeView>(main.Hwnd(), skin_, &logger_, &package_);
            openDialog = [&, raw = page.get()] { return raw->CancelDialog(); };
            main.view = std::move(page);
        }
        ::ShowWindow(main.Hwnd(), SW_SHOWNORMAL);
        // Messages from showing the window are handled first, then the events are cleared, so only
        // the close path's events are counted.
        uitest::PumpMessages();
        logger_.events.clear();

        // Atomics, because the driver's thread writes them and the test thread reads them after
        // Finish.
        std::atomic<int> dialogsWhileOpen{0};
        std::atomic<bool> stillShown{false};
        {
            // The callback runs on the driver's thread with the dialog's handle; the second
            // WM_CLOSE is sent with a five-second limit, so a blocked main thread cannot hang the
            // test.
            pagetest::CModalDriver driver(c.beginPage ? kBeginCancelClass : kCustomCancelClass, [&](HWND dialog) {
                // A second close request while the dialog is open only brings it forward.
                DWORD_PTR ignored = 0;
                ::SendMessageTimeoutW(main.Hwnd(), WM_CLOSE, 0, 0, SMTO_BLOCK, 5000, &ignored);
                // Counts the windows of the dialog's class on the dialog's thread; one means the
                // second close request did not open another dialog.
                dialogsWhileOpen = static_cast<int>(
                    pagetest::ThreadWindowsOfClass(::GetWindowThreadProcessId(dialog, nullptr),
                                                   c.beginPage ? kBeginCancelClass : kCustomCancelClass)
                        .size());
                stillShown = ::IsWindowVisible(dialog) != FALSE;
                pagetest::PostClick(dialog, c.answer.x, c.answer.y);
            });
            // Both ways block in the dialog's modal loop until the driver's answer closes it.
            if (c.byCloseButton) {
                pagetest::ClickAt(main.Hwnd(), pagetest::CentreOf(*main.view->WidgetAt(kBeginCloseButton)));
            } else {
                ::SendMessageW(main.Hwnd(), WM_CLOSE, 0, 0);
            }
            driver.Finish();
            EXPECT_TRUE(driver.Found()) << c.what;
            EXPECT_FALSE(driver.Stuck()) << c.what;
        }
        EXPECT_EQ(dialogsWhileOpen, 1) << c.what;
        EXPECT_TRUE(stillShown) << c.what;
        EXPECT_EQ(openDialog(), nullptr) << c.what;
        EXPECT_EQ(logger_.clicks, c.clicks) << c.what;

        const auto cancels = uitest::Named(logger_, catalogue::event::kCancelInstall);
        MSG quit;
        // Confirming posts WM_QUIT; PM_REMOVE takes it off the queue, so it cannot reach a later
        // case's message loop.
        const bool quitPosted = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        // Declining or closing the dialog leaves no cancel event, no quit and the main window
        // still shown.
        if (c.cancelledFrom == nullptr) {
            EXPECT_TRUE(cancels.empty()) << c.what;
            EXPECT_FALSE(quitPosted) << c.what;
            EXPECT_TRUE(::IsWindowVisible(main.Hwnd())) << c.what;
            continue;
        }
        // A confirmed cancel reports once, with the page's name and as a first install, and hides
        // the main window.
        ASSERT_EQ(cancels.size(), 1u) << c.what;
        EXPECT_EQ(cancels[0].texts.at(catalogue::prop::kWindowsName), c.cancelledFrom);
        EXPECT_EQ(cancels[0].bools.at(catalogue::prop::kIsReinstall), false);
        EXPECT_TRUE(quitPosted) << c.what;
        EXPECT_FALSE(::IsWindowVisible(main.Hwnd())) << c.what;
    }
}

}  // namespace
