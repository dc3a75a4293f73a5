/*
 * Paints the widget list and turns mouse and keyboard input into widget states and click messages.
 * A mouse move or press changes button states through UpdateWidgetStates and repaints through
 * Invalidate; a release over a clickable widget posts WM_PKG_CLICK with the widget's index, and
 * OnClickMessage later calls OnClick and then updates the states again. Tab moves focusIndex_,
 * while Space, Enter and Escape go through Activate, which posts the same WM_PKG_CLICK with the
 * widget's centre as the point. hoverIndex_ and focusIndex_ are positions in widgets_, which
 * AddWidget only appends to.
 */
#include "ui/BaseView.h"

#include "sys/Win32Handle.h"
#include "ui/DibCanvas.h"
#include "ui/DrawPrimitives.h"
#include "ui/EditResource.h"
#include "ui/ImageResource.h"
#include "ui/PkgMessages.h"

namespace {

// Mouse messages carry client coordinates as two unsigned 16-bit halves.
void PointOf(LPARAM lParam, int64_t& x, int64_t& y) {
    // A point left of or above the client area, for example x = -1, reads as 65535 and so misses
    // every widget.
    x = static_cast<int64_t>(lParam & 0xFFFF);
    y = static_cast<int64_t>((lParam >> 16) & 0xFFFF);
}

// Background and movie widgets lose to any other widget under the same point.
bool IsSeeThrough(int32_t type) { return type == kTypeBackground || type == kTypeMovie; }

bool IsDisabledButton(const IBaseResource& widget) {
    // The static_cast depends on every kTypeButton widget being a CImageResource.
    return widget.type == kTypeButton && static_cast<const CImageResource&>(widget).state == kStateDisabled;
}

// Bit 30 of a key message: the key was already down, an auto-repeat.
bool IsRepeat(LPARAM lParam) { return (lParam & (LPARAM{1} << 30)) != 0; }

LPARAM CentreOf(const IBaseResource& widget) {
    // The centre in client coordinates; for example, a rect from 10 to 30 across and 40 to 60 down
    // gives (20, 50).
    return MAKELPARAM((widget.rect.left + widget.rect.right) / 2, (widget.rect.top + widget.rect.bottom) / 2);
}

}  // namespace

// Only a pointed widget under a move or a press leaves kStateNormal, so WM_PKG_CLICK, or any move
// elsewhere, returns a pressed or hovered button to normal.
bool ApplyButtonRule(CImageResource& widget, bool pointed, UINT message) {
    int32_t wanted = kStateNormal;
    if (pointed && message == WM_MOUSEMOVE) wanted = kStateHover;
    if (pointed && message == WM_LBUTTONDOWN) wanted = kStatePressed;
    if (widget.state == wanted) return false;
    widget.state = wanted;
    return true;
}

IBaseView::IBaseView(HWND window, IResourceMgr* resources) : hwnd_(window), resourceMgr_(resources) {}

IBaseView::~IBaseView() = default;

void IBaseView::DrawWidgets(HDC dc) {
    for (const auto& widget : widgets_) {
        // Null entries are skipped; the focus mark below is drawn after every widget, so it lies
        // on top.
        if (widget) widget->Draw(dc);
    }
    // An edit box shows its focus with its caret.
    const IBaseResource* focused = WidgetAt(focusIndex_);
    if (IsFocusable(focused) && focused->type != kTypeEdit) DrawFocusMark(dc, focused->rect);
}

LRESULT IBaseView::PaintOpaque(UINT message, WPARAM wParam, LPARAM lParam) {
    {
        WindowDc window(hwnd_);
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        // Memory DC and bitmap sized to the client area; declaration order makes SelectedObject
        // restore the DC's old bitmap before the bitmap and the DC are deleted.
        MemoryDc memory(::CreateCompatibleDC(window.Get()));
        GdiObject bitmap(::CreateCompatibleBitmap(window.Get(), client.right, client.bottom));
        // If either creation fails, nothing is drawn for this WM_PAINT.
        if (memory && bitmap) {
            SelectedObject selected(memory.Get(), bitmap.Get());
            DrawWidgets(memory.Get());
            ::BitBlt(window.Get(), 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
        }
    }
    // Reached after the inner block has released every DC; DefWindowProcW then validates the
    // update region, since this code never calls BeginPaint.
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT IBaseView::PaintLayered() {
    PAINTSTRUCT paint{};
    HDC paintDc = ::BeginPaint(hwnd_, &paint);
    const LONG exStyle = ::GetWindowLongW(hwnd_, GWL_EXSTYLE);
    // UpdateLayeredWindow works only on a window with WS_EX_LAYERED, so the style is added on
    // first paint.
    if ((exStyle & WS_EX_LAYERED) == 0) ::SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    RECT bounds{};
    ::GetWindowRect(hwnd_, &bounds);
    {
        // The canvas covers the whole window rectangle, not just the client area, and is placed at
        // the window's screen position.
        CDibCanvas canvas(paintDc, bounds.right - bounds.left, bounds.bottom - bounds.top);
        if (canvas.IsValid()) {
            DrawWidgets(canvas.Dc());
            WindowDc screen(nullptr);
            POINT destination{bounds.left, bounds.top};
            SIZE size{canvas.Width(), canvas.Height()};
            POINT source{0, 0};
            // Constant alpha 255 with AC_SRC_ALPHA: each pixel's own alpha decides coverage, and
            // UpdateLayeredWindow expects those pixels premultiplied.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::UpdateLayeredWindow(hwnd_, screen.Get(), &destination, &size, canvas.Dc(), &source, 0, &blend, ULW_ALPHA);
        }
    }
    ::EndPaint(hwnd_, &paint);
    // BeginPaint and EndPaint validate the region, so the window gets no repeated WM_PAINT.
    return 0;
}

LRESULT IBaseView::ShowAndActivate(HWND window, bool topmost) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    return 0;
}

// Returns the first widget under the point that is not see-through; failing that, the last
// see-through one; failing that, 0. With [0 background, 1 movie, 2 button], a point in the movie
// but not the button gives 1. Layout widgets are ignored.
int32_t IBaseView::HitTest(LPARAM lParam) const {
    int64_t x = 0, y = 0;
    PointOf(lParam, x, y);
    int32_t seeThrough = -1;
    for (size_t i = 0; i < widgets_.size(); ++i) {
        const IBaseResource* widget = widgets_[i].get();
        if (widget == nullptr || widget->type == kTypeLayout || !widget->rect.Contains(x, y)) continue;
        if (!IsSeeThrough(widget->type)) return static_cast<int32_t>(i);
        seeThrough = static_cast<int32_t>(i);
    }
    // Empty space also yields 0, so callers treat it as widget 0, and WidgetAt(0) is null when the
    // list is empty.
    return seeThrough >= 0 ? seeThrough : 0;
}

IBaseResource* IBaseView::FindById(int32_t id) const {
    for (const auto& widget : widgets_) {
        if (widget && widget->id == id) return widget.get();
    }
    return nullptr;
}

void IBaseView::Invalidate() {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    ::InvalidateRect(hwnd_, &client, TRUE);
}

IBaseResource* IBaseView::WidgetAt(int32_t index) const {
    // Negative or too large indexes, including -1 from IndexOf, give null.
    if (index < 0 || static_cast<size_t>(index) >= widgets_.size()) return nullptr;
    return widgets_[static_cast<size_t>(index)].get();
}

int32_t IBaseView::IndexOf(const IBaseResource* widget) const {
    if (widget == nullptr) return -1;
    for (size_t i = 0; i < widgets_.size(); ++i) {
        if (widgets_[i].get() == widget) return static_cast<int32_t>(i);
    }
    return -1;
}

// The default manages every enabled button. OnMouseMove passes index 0 to mean no pointed button,
// which returns every button to normal unless widget 0 is itself a button.
bool IBaseView::UpdateWidgetStates(int32_t index, UINT message) {
    bool changed = false;
    for (size_t i = 0; i < widgets_.size(); ++i) {
        IBaseResource* widget = widgets_[i].get();
        if (widget == nullptr || widget->type != kTypeButton) continue;
        auto* button = static_cast<CImageResource*>(widget);
        if (button->state == kStateDisabled) continue;
        // |= keeps visiting every button after the first change.
        changed |= ApplyButtonRule(*button, static_cast<int32_t>(i) == index, message);
    }
    return changed;
}

void IBaseView::OnClick(int32_t, LPARAM) {}

void IBaseView::StartWindowMove() {
    ::ReleaseCapture();
    ::SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool IBaseView::HandleSharedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_MOUSEMOVE:
            result = OnMouseMove(wParam, lParam);
            return true;
        case WM_LBUTTONDOWN:
            result = OnButtonDown(wParam, lParam);
            return true;
        case WM_LBUTTONUP:
            result = OnButtonUp(wParam, lParam);
            return true;
        case WM_PKG_CLICK:
            result = OnClickMessage(wParam, lParam);
            return true;
        case WM_KEYDOWN:
            result = OnKeyDown(wParam, lParam);
            return true;
        case WM_PKG_ACTIVATE:
            result = ShowAndActivate(hwnd_, true);
            return true;
        default:
            return false;
    }
}

// Only entering another widget can change a state: moving within one widget
// never repaints.
LRESULT IBaseView::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // The default processing runs first, and its result is what gets returned.
    const LRESULT result = ::DefWindowProcW(hwnd_, WM_MOUSEMOVE, wParam, lParam);
    const int32_t index = HitTest(lParam);
    // Moving within the same widget changes nothing and paints nothing.
    if (index == hoverIndex_) return result;
    const IBaseResource* widget = WidgetAt(index);
    bool changed = false;
    if (widget != nullptr && widget->type == kTypeButton) {
        changed = UpdateWidgetStates(index, WM_MOUSEMOVE);
    } else if (widget != nullptr && ViewMouseRules::Has(mouseRules.inertTypes, widget->type) && hoverIndex_ != -1) {
        changed = UpdateWidgetStates(0, WM_MOUSEMOVE);
    }
    if (changed) Invalidate();
    // Recorded even when no state changed, so the next move compares against it.
    hoverIndex_ = index;
    return result;
}

LRESULT IBaseView::OnButtonDown(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::DefWindowProcW(hwnd_, WM_LBUTTONDOWN, wParam, lParam);
    ::SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const int32_t index = HitTest(lParam);
    const IBaseResource* widget = WidgetAt(index);
    if (widget != nullptr && widget->type == kTypeButton &&
        static_cast<const CImageResource*>(widget)->state != kStateDisabled) {
        if (UpdateWidgetStates(index, WM_LBUTTONDOWN)) Invalidate();
        return result;
    }
    // Pressable types absorb the press without starting a move.
    if (widget != nullptr && ViewMouseRules::Has(mouseRules.pressableTypes, widget->type)) return result;
    // Empty space, see-through widgets and disabled buttons all drag the window.
    StartWindowMove();
    return result;
}

LRESULT IBaseView::OnButtonUp(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::DefWindowProcW(hwnd_, WM_LBUTTONUP, wParam, lParam);
    const int32_t index = HitTest(lParam);
    const IBaseResource* widget = WidgetAt(index);
    // The release alone decides: a press elsewhere followed by a release over a clickable widget
    // still clicks it.
    if (widget == nullptr || !ViewMouseRules::Has(mouseRules.clickableTypes, widget->type)) return result;
    const bool disabledButton =
        widget->type == kTypeButton && static_cast<const CImageResource*>(widget)->state == kStateDisabled;
    if (disabledButton && !mouseRules.clickDisabledButtons) return result;
    ::PostMessageW(hwnd_, WM_PKG_CLICK, static_cast<WPARAM>(index), lParam);
    return result;
}

LRESULT IBaseView::OnClickMessage(WPARAM wParam, LPARAM lParam) {
    const auto index = static_cast<int32_t>(wParam);
    // An index outside the list, for example after the list changed, is dropped.
    if (WidgetAt(index) == nullptr) return 0;
    OnClick(index, lParam);
    // Runs after OnClick; with the default rule, WM_PKG_CLICK returns the pressed button, and
    // every other enabled button, to normal.
    if (UpdateWidgetStates(index, WM_PKG_CLICK)) Invalidate();
    return 0;
}

// Activation acts on the first press only: a held key must not click again
// and again.
LRESULT IBaseView::OnKeyDown(WPARAM key, LPARAM lParam) {
    if (key == VK_TAB) {
        // GetKeyState is negative while Shift is down.
        MoveFocus(::GetKeyState(VK_SHIFT) < 0);
        return 0;
    }
    if (key != VK_SPACE && key != VK_RETURN && key != VK_ESCAPE) {
        return ::DefWindowProcW(hwnd_, WM_KEYDOWN, key, lParam);
    }
    // Only Space, Enter and Escape reach this repeat check; Tab repeats.
    if (IsRepeat(lParam)) return 0;
    const IBaseResource* focused = WidgetAt(focusIndex_);
    if (key == VK_SPACE) {
        if (IsFocusable(focused)) Activate(focusIndex_);
    } else if (key == VK_RETURN) {
        // As in a dialog box, a focused button is the one Enter presses.
        const bool buttonFocused = IsFocusable(focused) && focused->type == kTypeButton;
        // With no focused button and no mainId, IndexOfId gives -1 and Activate does nothing.
        Activate(buttonFocused ? focusIndex_ : IndexOfId(keyRules.mainId));
    } else {
        PressEscape();
    }
    return 0;
}

bool IBaseView::IsActivatable(const IBaseResource* widget) const {
    if (widget == nullptr || !widget->visible) return false;
    if (!ViewMouseRules::Has(mouseRules.clickableTypes, widget->type)) return false;
    return !IsDisabledButton(*widget) || mouseRules.clickDisabledButtons;
}

bool IBaseView::IsFocusable(const IBaseResource* widget) const {
    if (widget == nullptr) return false;
    // An edit box is focusable whenever visible, whatever the mouse rules say.
    if (widget->type == kTypeEdit) return widget->visible;
    if (widget->type != kTypeButton && widget->type != kTypeCheckbox) return false;
    // A disabled button is never focusable, even where clickDisabledButtons lets the mouse click
    // it.
    return IsActivatable(widget) && !IsDisabledButton(*widget);
}

int32_t IBaseView::FocusedEditIndex() const {
    // Matched against each edit widget's own control window.
    const HWND focus = ::GetFocus();
    if (focus == nullptr) return -1;
    for (size_t i = 0; i < widgets_.size(); ++i) {
        const IBaseResource* widget = widgets_[i].get();
        if (widget != nullptr && widget->type == kTypeEdit &&
            static_cast<const CEditResource*>(widget)->Control() == focus) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The order is the list order, wrapping at either end. A click may have put
// the keyboard into an edit box meanwhile: Tab then starts from there.
void IBaseView::MoveFocus(bool backwards) {
    const auto count = static_cast<int32_t>(widgets_.size());
    if (count == 0) return;
    const int32_t inEdit = FocusedEditIndex();
    int32_t from = inEdit >= 0 ? inEdit : focusIndex_;
    // With no start, forward begins at count - 1 so that the first candidate is 0, and backward
    // begins at 0 so that it is count - 1.
    if (from < 0) from = backwards ? 0 : count - 1;
    // count - 1 steps back by one without a negative operand: with count 5 and from 0, backward
    // visits 4, then 3.
    const int32_t step = backwards ? count - 1 : 1;
    int32_t next = -1;
    // The last candidate is from itself, so a single focusable widget keeps the focus.
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t candidate = (from + step * i) % count;
        if (IsFocusable(WidgetAt(candidate))) {
            next = candidate;
            break;
        }
    }
    const IBaseResource* widget = next < 0 ? nullptr : WidgetAt(next);
    // No focusable widget leaves the focus where it was.
    if (widget == nullptr) return;
    focusIndex_ = next;
    // Leaving an edit box makes it report its text, as a click elsewhere does.
    if (widget->type == kTypeEdit) {
        ::SetFocus(static_cast<const CEditResource*>(widget)->Control());
    } else if (inEdit >= 0) {
        ::SetFocus(hwnd_);
    }
    // Repaints so that the focus mark moves.
    Invalidate();
}

void IBaseView::Activate(int32_t index) {
    const IBaseResource* widget = WidgetAt(index);
    // Edit boxes take the keyboard focus but are never clicked from the keyboard.
    if (!IsActivatable(widget) || widget->type == kTypeEdit) return;
    ::PostMessageW(hwnd_, WM_PKG_CLICK, static_cast<WPARAM>(index), CentreOf(*widget));
}

void IBaseView::PressEscape() {
    // An escapeId takes precedence; escapeCloses is consulted only when there is none.
    if (keyRules.escapeId != ViewKeyRules::kNone) {
        Activate(IndexOfId(keyRules.escapeId));
        return;
    }
    if (keyRules.escapeCloses) ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

int32_t IBaseView::IndexOfId(int32_t id) const {
    if (id == ViewKeyRules::kNone) return -1;
    return IndexOf(FindById(id));
}
