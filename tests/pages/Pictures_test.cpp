// The pages and dialogs on screen, saved as <build>/artifacts/page-*.png and
// dialog-*.png for a person to look at, with a few pixels checked: the
// buttons' colours and text drawn where the design puts it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "pages/BeginView.h"
#include "pages/CustomeView.h"
#include "pages/DialogWindows.h"
#include "tests/pages/ModalDriver.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonResource.h"
#include "ui/DibCanvas.h"
#include "ui/ResourceManager.h"

namespace {

using uitest::Hex;
using uitest::Near;

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override { skin_ = new CResourceManager(&logger_, cache_.Folder()); }
    void TearDown() override { skin_->Release(); }

    // The window painted, saved under name. A page is read from its own
    // window, edit box included (the screen may lag behind it under Wine); a
    // layered dialog, which has no pixels of its own, from the screen.
    static std::unique_ptr<CDibCanvas> Shoot(HWND window, const std::string& name) {
        // Not activated: under Wine without a window manager, ending an
        // active window waits two seconds for the manager.
        ::ShowWindow(window, SW_SHOWNOACTIVATE);
        uitest::PumpMessages();
        // The display's pointer may rest where an earlier test clicked, over
        // a button of this window: the picture shows the page as nobody
        // points at it, with the pointer on its top-left corner.
        ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        uitest::PumpMessages();
        RECT r{};
        ::GetWindowRect(window, &r);
        auto shot = std::make_unique<CDibCanvas>(nullptr, r.right - r.left, r.bottom - r.top);
        if ((::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) {
            EXPECT_TRUE(shot->CopyFromWindow(window)) << name;
        } else {
            WindowDc desktop(nullptr);
            ::BitBlt(shot->Dc(), 0, 0, shot->Width(), shot->Height(), desktop.Get(), r.left, r.top, SRCCOPY);
        }
        EXPECT_TRUE(shot->SavePng(uitest::ArtifactPng(name))) << name;
        return shot;
    }

    // Rows of rect holding pixels darker than the light backgrounds.
    static int DarkPixels(const CDibCanvas& shot, const IntRect& rect) {
        int dark = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x)
                dark += uitest::Channel(shot.Pixel(x, y), 8) < 160;
        }
        return dark;
    }

    // Pixels of the red warning text, antialiased edges included.
    static int RedPixels(const CDibCanvas& shot) {
        int red = 0;
        for (int32_t y = 0; y < shot.Height(); ++y) {
            for (int32_t x = 0; x < shot.Width(); ++x) {
                const uint32_t p = shot.Pixel(x, y);
                red += uitest::Channel(p, 16) > 200 && uitest::Channel(p, 8) < 150 && uitest::Channel(p, 0) < 150;
            }
        }
        return red;
    }

    ScratchFolder cache_;
    RecordingLogger logger_;
    CResourceManager* skin_ = nullptr;
    pagetest::CFakePkgInfo smallPackage_{int64_t{150} << 20};
    pagetest::CFakePkgInfo hugePackage_{int64_t{100} << 40};
};

TEST_F(PicturesTest, Pages) {
    pagetest::CMainHost main;
    auto begin = std::make_unique<CBeginView>(main.Hwnd(), skin_, &logger_);
    CBeginView& page = *begin;
    main.view = std::move(begin);
    auto shot = Shoot(main.Hwnd(), "page-begin");

    const IntRect install = page.WidgetAt(12)->rect;
    EXPECT_TRUE(Near(shot->Pixel(install.left + 6, install.top + 4), 0xFF25E887)) << Hex(shot->Pixel(216, 258));
    EXPECT_GT(DarkPixels(*shot, page.WidgetAt(8)->rect), 40);  // the title

    // The agreement unticked: the red hint beside the link, both ways to
    // install greyed.
    pagetest::ClickAt(main.Hwnd(), MAKELPARAM(25, 369));
    ASSERT_FALSE(page.Agreed());
    shot = Shoot(main.Hwnd(), "page-begin-unticked");
    EXPECT_TRUE(Near(shot->Pixel(install.left + 6, install.top + 4), 0xFFFFFFFF)) << Hex(shot->Pixel(220, 259));

    // The red warning shows only where the package does not fit.
    const struct {
        const char* name;
        IPkgInfo* package;
        bool warned;
    } customs[] = {{"page-custom", &smallPackage_, false}, {"page-custom-no-space", &hugePackage_, true}};
    for (const auto& c : customs) {
        pagetest::CMainHost host;
        auto custom = std::make_unique<CCustomeView>(host.Hwnd(), skin_, &logger_, c.package);
        custom->SetInstallPath(L"C:\\Program Files");
        host.view = std::move(custom);
        const auto customShot = Shoot(host.Hwnd(), c.name);
        if (c.warned) {
            EXPECT_GT(RedPixels(*customShot), 100) << c.name;
        } else {
            EXPECT_EQ(RedPixels(*customShot), 0) << c.name;
        }
    }
}

TEST_F(PicturesTest, Dialogs) {
    pagetest::CMainHost main;
    ::ShowWindow(main.Hwnd(), SW_SHOWNOACTIVATE);
    const struct {
        const char* name;
        std::function<std::unique_ptr<CDialogWindow>()> make;
    } dialogs[] = {
        {"dialog-cancel",
         [&] { return std::make_unique<WarnWindow>(kBeginCancelClass, main.Hwnd(), skin_, &logger_); }},
        {"dialog-network-error", [&] { return std::make_unique<ErrorWindow>(main.Hwnd(), skin_, &logger_); }},
        {"dialog-manual-download",
         [&] { return std::make_unique<DownloadReminderWindow>(main.Hwnd(), skin_, &logger_); }},
        {"dialog-manual-install",
         [&] { return std::make_unique<InstallReminderWindow>(main.Hwnd(), skin_, &logger_); }},
    };
    for (const auto& d : dialogs) {
        std::unique_ptr<CDialogWindow> dialog = d.make();
        auto shot = Shoot(dialog->Hwnd(), d.name);
        // The second button is green, the first light.
        EXPECT_TRUE(Near(shot->Pixel(305, 153), 0xFF25E887)) << d.name << " " << Hex(shot->Pixel(305, 153));
        EXPECT_TRUE(Near(shot->Pixel(216, 153), 0xFFF8F9F9)) << d.name << " " << Hex(shot->Pixel(216, 153));
        // The message wraps: ink in the lower half of its text widget too.
        EXPECT_GT(DarkPixels(*shot, {71, 86, 376, 115}), 40) << d.name;
        EXPECT_GT(DarkPixels(*shot, {71, 110, 376, 145}), 40) << d.name;
        ::DestroyWindow(dialog->Hwnd());
    }
}

}  // namespace
