// A plain window of the installer's window base that hands every message to
// the view it holds, as the installer's windows do, for tests that build a
// view or page on their own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "ui/BaseView.h"
#include "ui/BaseWindow.h"

template <typename View = IBaseView>
class CViewHostWindow : public IBaseWindow {
public:
    CViewHostWindow(const wchar_t* className, uint32_t width, uint32_t height)
        : IBaseWindow(className, width, height, nullptr) {}
    ~CViewHostWindow() override {
        // The view draws into the window: it goes first.
        view.reset();
        if (::IsWindow(Hwnd())) ::DestroyWindow(Hwnd());
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) return 1;
        if (view) return view->HandleMessage(message, wParam, lParam);
        return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
    }

    std::unique_ptr<View> view;
};
