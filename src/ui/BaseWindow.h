// The base of every top-level window: a hidden borderless popup centred on
// the work area at its design size scaled for the display, attached to its
// object through the "WndClassPtr" property so that every message reaches
// the object's HandleMessage. Views do the drawing.
//
// Sizing a window for the display also publishes its scale as the process's
// uiScale (ui/UiScale.h), which every widget lays out and draws at.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "ui/LayoutMath.h"

class IBaseView;

class IBaseWindow {
public:
    // Creates the hidden window; throws "create window error". parent null
    // gives a top-level application window, otherwise a tool window.
    IBaseWindow(const wchar_t* className, uint32_t designWidth, uint32_t designHeight, HWND parent);
    // Detaches the object; the native window itself is left to its owner.
    virtual ~IBaseWindow();
    IBaseWindow(const IBaseWindow&) = delete;
    IBaseWindow& operator=(const IBaseWindow&) = delete;

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Stores the new design size, then resizes and recentres a live window.
    bool ResizeAndCenter(uint32_t width, uint32_t height);

    static LRESULT CALLBACK BaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The native window; its owner shows, moves and destroys it.
    HWND Hwnd() const { return hwnd_; }
    // The desktop work area as the last sizing read it: where openers keep
    // their dialogs on the screen.
    const IntRect& WorkArea() const { return workArea_; }
    uint32_t DesignWidth() const { return designWidth_; }
    uint32_t DesignHeight() const { return designHeight_; }

private:
    struct Placement {
        int32_t x, y, width, height;
    };
    // The window's rectangle at its design size on this display, centred on
    // the work area; publishes the scale of that size as the uiScale.
    Placement PlaceForDisplay();
    // The design size at the display's DPI factor; reads the work area.
    ScaledSize ComputeScaledSize();

    HWND hwnd_ = nullptr;
    IntRect workArea_;
    uint32_t designWidth_;
    uint32_t designHeight_;
};

// The modal dialogs' windows: a layered body view that gets every message but
// background erasing, which would flash under the layered paint.
class CDialogWindow : public IBaseWindow {
public:
    CDialogWindow(const wchar_t* className, HWND parent);
    ~CDialogWindow() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    static constexpr uint32_t kDesignWidth = 400;
    static constexpr uint32_t kDesignHeight = 200;

    std::unique_ptr<IBaseView> view;
};
