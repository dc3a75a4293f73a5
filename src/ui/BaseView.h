// The base of every page and dialog body: owns the flat list of widgets that
// make up its surface (creation order is paint order and hit-test order),
// paints them opaquely or into a layered window, and turns mouse input into
// widget states and deferred click messages. The keyboard reaches the same
// clicks: Tab and Shift+Tab move a visible focus mark between the clickable
// widgets, Space and Enter activate, Escape closes where the page allows it.
// A view handles the messages of the window it was created for; it has no
// window of its own.
//
// Threads: user-interface thread only; clicks arrive through that thread's
// message queue, after the mouse-up has been fully processed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ui/BaseResource.h"
#include "ui/ViewKeyRules.h"
#include "ui/ViewMouseRules.h"

class IResourceMgr;
class CImageResource;

class IBaseView {
public:
    IBaseView(HWND window, IResourceMgr* resources);
    virtual ~IBaseView();
    IBaseView(const IBaseView&) = delete;
    IBaseView& operator=(const IBaseView&) = delete;

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The dialog bodies' paint: per-pixel alpha, uncovered pixels transparent.
    virtual LRESULT PaintLayered();
    // The pages' paint, for WM_PAINT: an off-screen copy blitted at once.
    virtual LRESULT PaintOpaque(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT ShowAndActivate(HWND window, bool topmost);

    // Index of the widget under a mouse message's point.
    int32_t HitTest(LPARAM lParam) const;
    // The earliest widget carrying id, or null.
    IBaseResource* FindById(int32_t id) const;
    void Invalidate();
    // Draws every widget in list order on dc.
    void DrawWidgets(HDC dc);

    // The window this view paints and handles the messages of.
    HWND Hwnd() const { return hwnd_; }
    // Widgets by index, the currency of hit tests and click messages; null
    // outside the list.
    size_t WidgetCount() const { return widgets_.size(); }
    IBaseResource* WidgetAt(int32_t index) const;
    // The index of widget in the list, or -1.
    int32_t IndexOf(const IBaseResource* widget) const;
    // The widget the keyboard acts on, or -1 before the first Tab.
    int32_t FocusIndex() const { return focusIndex_; }

protected:
    // Appends to the list, which owns it: list order is paint order and
    // hit-test order.
    template <typename Widget>
    Widget* AddWidget(std::unique_ptr<Widget> widget) {
        Widget* raw = widget.get();
        widgets_.push_back(std::move(widget));
        return raw;
    }
    IResourceMgr* ResourceMgr() const { return resourceMgr_; }

    // The shared mouse pattern, the keys, WM_PKG_CLICK and WM_PKG_ACTIVATE. true when
    // message was one of them; result is what the window procedure returns.
    bool HandleSharedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Applies the page's state rule; true when a state changed. The default
    // manages every enabled button with the basic button rule.
    virtual bool UpdateWidgetStates(int32_t index, UINT message);
    // The page's click handler, dispatching on the id of WidgetAt(index).
    virtual void OnClick(int32_t index, LPARAM lParam);
    // A press on an inert part of the surface moves the borderless window.
    virtual void StartWindowMove();

    ViewMouseRules mouseRules;
    ViewKeyRules keyRules;

private:
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnClickMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam);

    // Whether a click on widget would reach the page: the mouse rules decide.
    bool IsActivatable(const IBaseResource* widget) const;
    bool IsFocusable(const IBaseResource* widget) const;
    // The index of the edit box that holds the keyboard focus, or -1.
    int32_t FocusedEditIndex() const;
    void MoveFocus(bool backwards);
    // Posts the click a mouse release over the widget would post.
    void Activate(int32_t index);
    void PressEscape();
    int32_t IndexOfId(int32_t id) const;

    HWND hwnd_;
    IResourceMgr* resourceMgr_;
    std::vector<std::unique_ptr<IBaseResource>> widgets_;
    int32_t hoverIndex_ = -1;  // the widget the mouse was last over; -1 before the first move
    int32_t focusIndex_ = -1;  // the widget with the focus mark; -1 until the keyboard moves it
};

// The basic button rule for one managed widget; true when its state changed.
bool ApplyButtonRule(CImageResource& widget, bool pointed, UINT message);
