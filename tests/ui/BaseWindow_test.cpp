// The window base under Wine (landscape work area): creation size and place,
// the scale it publishes, class registration, styles and routing. The suite
// runs at the prefix's 96 dpi and again at 120 and 144 dpi (tools/test/at-dpi),
// which names the DPI it set in TARVEL_TEST_DPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sys/CorvanError.h"
#include "sys/Win32Handle.h"
#include "ui/BaseWindow.h"
#include "ui/UiScale.h"

namespace {

class CProbeWindow : public IBaseWindow {
public:
    CProbeWindow(const wchar_t* name, uint32_t width, uint32_t height, HWND parent)
        : IBaseWindow(name, width, height, parent) {}
    ~CProbeWindow() override { ::DestroyWindow(Hwnd()); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    std::vector<UINT> seen;
};

RECT WorkArea() {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

int32_t ScreenDpi() {
    WindowDc screen(nullptr);
    return ::GetDeviceCaps(screen.Get(), LOGPIXELSX);
}

// A design length on this display: windows never shrink below design size.
int32_t Scaled(int32_t design) { return static_cast<int32_t>(std::lround(design * std::max(ScreenDpi() / 96.0, 1.0))); }

RECT Bounds(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

// The display scale is process state: each test starts from a fresh process's.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { SetUiScale(1.0); }
    ~WindowTest() override { SetUiScale(1.0); }
};

// The run's DPI is the one its harness set: a prefix change that Wine ignored
// would otherwise pass as a 96-dpi run.
TEST_F(WindowTest, DisplayRunsAtTheDpiTheHarnessSet) {
    const char* asked = std::getenv("TARVEL_TEST_DPI");
    const int32_t dpi = ScreenDpi();
    EXPECT_EQ(dpi, asked != nullptr ? std::atoi(asked) : 96);
    EXPECT_DOUBLE_EQ(DisplayDpiFactor(), dpi / 96.0);
}

TEST_F(WindowTest, CreatedHiddenAtDesignSizeCentredOnTheWorkArea) {
    SetUiScale(3.0);
    CProbeWindow window(L"TarvelProbeMain", 600, 400, nullptr);
    ASSERT_NE(window.Hwnd(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(window.Hwnd()));
    EXPECT_DOUBLE_EQ(CurrentUiScale(), Scaled(400) / 400.0);
    const RECT r = Bounds(window.Hwnd());
    const RECT area = WorkArea();
    EXPECT_EQ(r.right - r.left, Scaled(600));
    EXPECT_EQ(r.bottom - r.top, Scaled(400));
    EXPECT_EQ(r.left, area.right / 2 - Scaled(300));
    EXPECT_EQ(r.top, area.bottom / 2 - Scaled(200));
    EXPECT_EQ(window.WorkArea().right, area.right);
    EXPECT_EQ(::GetWindowLongW(window.Hwnd(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_POPUP), WS_POPUP);
    EXPECT_NE(::GetWindowLongW(window.Hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    wchar_t title[16] = {};
    ::GetWindowTextW(window.Hwnd(), title, 16);
    EXPECT_STREQ(title, L"Tarvel");
}

TEST_F(WindowTest, CreationMessagesGoToTheDefaultProcedureThenToTheObject) {
    CProbeWindow window(L"TarvelProbeMain", 600, 400, nullptr);
    for (UINT early : {WM_NCCREATE, WM_CREATE}) {
        EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), early), 0) << early;
    }
    ::SendMessageW(window.Hwnd(), WM_NULL, 0, 0);
    ASSERT_FALSE(window.seen.empty());
    EXPECT_EQ(window.seen.back(), static_cast<UINT>(WM_NULL));
}

TEST_F(WindowTest, DialogsAreToolWindowsAndShareTheirClass) {
    CProbeWindow main(L"TarvelProbeMain", 600, 400, nullptr);
    CProbeWindow first(L"TarvelProbeDialog", 400, 200, main.Hwnd());
    CProbeWindow second(L"TarvelProbeDialog", 400, 200, main.Hwnd());
    for (const CProbeWindow* dialog : {&first, &second}) {
        ASSERT_NE(dialog->Hwnd(), nullptr);
        EXPECT_NE(::GetWindowLongW(dialog->Hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
        EXPECT_EQ(::GetWindow(dialog->Hwnd(), GW_OWNER), main.Hwnd());
        const RECT r = Bounds(dialog->Hwnd());
        EXPECT_EQ(r.right - r.left, Scaled(400));
    }
}

TEST_F(WindowTest, ResizeAndCenterFollowsTheNewDesignSize) {
    CProbeWindow window(L"TarvelProbeMain", 600, 400, nullptr);
    ASSERT_TRUE(window.ResizeAndCenter(400, 200));
    const RECT r = Bounds(window.Hwnd());
    const RECT area = WorkArea();
    EXPECT_EQ(r.right - r.left, Scaled(400));
    EXPECT_EQ(r.bottom - r.top, Scaled(200));
    EXPECT_EQ(r.left, area.right / 2 - Scaled(200));
    EXPECT_EQ(r.top, area.bottom / 2 - Scaled(100));

    ::DestroyWindow(window.Hwnd());
    EXPECT_FALSE(window.ResizeAndCenter(600, 400));
    EXPECT_EQ(window.DesignWidth(), 600u);
    EXPECT_EQ(window.DesignHeight(), 400u);
}

TEST_F(WindowTest, FailedCreationThrowsItsText) {
    // A parent that is no window makes CreateWindowExW fail.
    try {
        CProbeWindow window(L"TarvelProbeDialog", 400, 200, reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0)));
        FAIL() << "created";
    } catch (const CorvanError& e) {
        EXPECT_STREQ(e.what(), "create window error");
    }
}

}  // namespace
