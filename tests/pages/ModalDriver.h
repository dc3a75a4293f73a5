// Shared by the page tests: a hidden main window of the window base that
// hands its messages to one page, a fake package information, a pump that
// keeps the page-change requests instead of dispatching them, and a driver
// that plays the user's part in a dialog that a modal loop on the test's
// thread is about to open.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "server/PkgInfo.h"
#include "ui/BaseView.h"
#include "ui/BaseWindow.h"
#include "ui/PkgMessages.h"

namespace pagetest {

class CMainHost : public IBaseWindow {
public:
    CMainHost(uint32_t width = 600, uint32_t height = 400)
        : IBaseWindow(L"TarvelPageTestHost", width, height, nullptr) {}
    ~CMainHost() override {
        view.reset();
        ::DestroyWindow(Hwnd());
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) return 0;
        if (view) return view->HandleMessage(message, wParam, lParam);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }
    std::unique_ptr<IBaseView> view;
};

class CFakePkgInfo : public IPkgInfo {
public:
    explicit CFakePkgInfo(int64_t installationSize) : size_(installationSize) {}
    int32_t GetStatus() override { return kDone; }
    int64_t GetPackageSize() override { return size_; }
    int64_t GetInstallationSize() override { return size_; }
    const char* GetVersionCode() override { return "3.6.14.1"; }
    int32_t GetUrlCount() override { return 0; }
    const char* GetUrl(int32_t) override { return nullptr; }
    const char* GetMd5() override { return nullptr; }
    void Reset() override {}

private:
    int64_t size_;
};

// Dispatches everything queued for this thread except WM_PKG_GOTO_PAGE,
// whose page numbers it answers in order.
inline std::vector<WPARAM> PumpKeepingPageRequests() {
    std::vector<WPARAM> pages;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PKG_GOTO_PAGE) {
            pages.push_back(msg.wParam);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return pages;
}

// The point at the centre of a widget, packed as a mouse message's lParam.
inline LPARAM CentreOf(const IBaseResource& widget) {
    return MAKELPARAM((widget.rect.left + widget.rect.right) / 2, (widget.rect.top + widget.rect.bottom) / 2);
}

// A full click as the user makes it: press and release at point, then the
// deferred click message.
inline std::vector<WPARAM> ClickAt(HWND window, LPARAM point) {
    ::SendMessageW(window, WM_MOUSEMOVE, 0, point);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::SendMessageW(window, WM_LBUTTONUP, 0, point);
    return PumpKeepingPageRequests();
}

// A key pressed as the user presses it: to the focused child (the edit box)
// when one has the keyboard, else to window; then the deferred clicks.
inline std::vector<WPARAM> PressKey(HWND window, WPARAM key, bool shift = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    const HWND focus = ::GetFocus();
    ::SendMessageW(focus != nullptr && ::IsChild(window, focus) ? focus : window, WM_KEYDOWN, key, 1);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    return PumpKeepingPageRequests();
}

// Presses Tab until reached() holds, at most once round a page's widgets: a
// focus order that never gets there fails the test instead of timing it out.
template <typename Reached>
bool TabUntil(HWND window, Reached reached) {
    constexpr int kMostPresses = 32;
    for (int i = 0; i < kMostPresses && !reached(); ++i)
        PressKey(window, VK_TAB);
    return reached();
}

// Every window of the class that thread owns.
inline std::vector<HWND> ThreadWindowsOfClass(DWORD thread, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search{className, {}};
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[128] = {};
            ::GetClassNameW(window, name, 128);
            if (::lstrcmpW(name, s->className) == 0) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posts a press and a release at (x, y) of the dialog's client area, as the
// user's mouse would, from another thread.
inline void PostClick(HWND dialog, int x, int y) {
    ::PostMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Waits on its own thread for a visible window of className on the thread
// that created the driver, then runs steps with it. A dialog that never shows
// up, or that is still there five seconds after the steps, gets that thread's
// loops ended with WM_QUIT, so that a broken dialog fails the test instead of
// hanging it.
class CModalDriver {
public:
    CModalDriver(const wchar_t* className, std::function<void(HWND dialog)> steps)
        : thread_(::GetCurrentThreadId()), worker_([this, className, steps] { Run(className, steps); }) {}
    ~CModalDriver() { Finish(); }
    CModalDriver(const CModalDriver&) = delete;
    CModalDriver& operator=(const CModalDriver&) = delete;

    // Waits for the driver's thread: call it before reading the answers.
    void Finish() {
        if (worker_.joinable()) worker_.join();
    }
    bool Found() const { return found_.load(); }
    // The dialog outlived the steps and had to be ended.
    bool Stuck() const { return stuck_.load(); }

private:
    void Run(const wchar_t* className, const std::function<void(HWND)>& steps) {
        for (int i = 0; i < 500 && !found_; ++i) {
            for (HWND window : ThreadWindowsOfClass(thread_, className)) {
                if (!::IsWindowVisible(window)) continue;
                found_ = true;
                steps(window);
                break;
            }
            if (!found_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!found_) {
            ::PostThreadMessageW(thread_, WM_QUIT, 0, 0);
            return;
        }
        for (int i = 0; i < 100 && !ThreadWindowsOfClass(thread_, className).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // One quit for each loop still running, nested ones included.
        for (int i = 0; i < 20 && !ThreadWindowsOfClass(thread_, className).empty(); ++i) {
            stuck_ = true;
            ::PostThreadMessageW(thread_, WM_QUIT, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    DWORD thread_;
    std::atomic<bool> found_{false};
    std::atomic<bool> stuck_{false};
    std::thread worker_;
};

// The centres of the dialog's widgets at uiScale 1.0.
inline constexpr POINT kFirstButton{250, 164};
inline constexpr POINT kSecondButton{338, 164};
inline constexpr POINT kCloseButton{383, 15};
inline constexpr POINT kMessageText{220, 110};

}  // namespace pagetest
