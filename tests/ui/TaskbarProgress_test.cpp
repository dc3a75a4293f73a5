#include "ui/TaskbarProgress.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// A window the shell may put a button on; destroyed with the test.
struct PlainWindow {
    PlainWindow()
        : hwnd(::CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"taskbar test", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr)) {}
    ~PlainWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

}  // namespace

// Before the shell says the button exists, no call reaches for the taskbar
// object; after it, the calls work or do nothing, whichever the shell allows,
// and never fail the caller.
TEST(TaskbarButton, WaitsForTheShellsButtonAndNeverFailsTheCaller) {
    PlainWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    CTaskbarButton button(window.hwnd);

    button.ShowPercent(40);
    EXPECT_FALSE(button.Available());
    EXPECT_FALSE(button.HandleMessage(WM_PAINT));

    EXPECT_TRUE(button.HandleMessage(::RegisterWindowMessageW(L"TaskbarButtonCreated")));
    button.ShowPercent(140);
    button.ShowError();
    button.Clear();
    // A restarted shell announces the button again: the old object goes.
    EXPECT_TRUE(button.HandleMessage(::RegisterWindowMessageW(L"TaskbarButtonCreated")));
    EXPECT_FALSE(button.Available());
    button.ShowPercent(60);
}
