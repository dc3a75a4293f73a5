/*
 * Places a dialog centred over its owner, clamped by CentredOver to the owner monitor's work area,
 * then runs a local message loop. The loop dispatches the dialog's own messages, serves other
 * windows' paints, and records whether the choice message arrived.
 */
#include "pages/ModalDialog.h"

#include "ui/LayoutMath.h"

namespace {

IntRect ToIntRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The work area of the monitor that shows most of owner, or the primary one.
IntRect WorkAreaOf(HWND owner) {
    MONITORINFO monitor{};
    // GetMonitorInfoW needs cbSize set before the call.
    monitor.cbSize = sizeof(monitor);
    HMONITOR nearest = ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    if (nearest != nullptr && ::GetMonitorInfoW(nearest, &monitor)) return ToIntRect(monitor.rcWork);
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return ToIntRect(area);
}

void PlaceOverOwner(HWND dialog, HWND owner) {
    RECT ownerRect{}, dialogRect{};
    // If either rectangle cannot be read, the dialog stays where it was created.
    if (!::GetWindowRect(dialog, &dialogRect)) return;
    if (owner == nullptr || !::GetWindowRect(owner, &ownerRect)) return;
    // Only the position changes; SWP_NOSIZE keeps the dialog's own size.
    const IntRect placed = CentredOver(ToIntRect(ownerRect), dialogRect.right - dialogRect.left,
                                       dialogRect.bottom - dialogRect.top, WorkAreaOf(owner));
    ::SetWindowPos(dialog, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

bool RunModalDialog(CDialogWindow& dialog, HWND owner, UINT choiceMessage) {
    const HWND window = dialog.Hwnd();
    // A dialog without a live window returns false and runs no loop.
    if (!::IsWindow(window)) return false;
    PlaceOverOwner(window, owner);
    ::ShowWindow(window, SW_SHOW);
    // Keys go to the focused window, and the loop dispatches the dialog's only.
    ::SetFocus(window);
    ::UpdateWindow(window);

    bool chosen = false;
    MSG msg{};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == window) {
            // GetMessageW hands back only posted messages, so the choice is seen only when it is
            // posted to the dialog, not sent to it.
            if (choiceMessage != 0 && msg.message == choiceMessage) chosen = true;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } else if (msg.message == WM_PAINT) {
            ::DispatchMessageW(&msg);
        }
    }
    // The dialog may already have destroyed itself on WM_CLOSE.
    if (::IsWindow(window)) ::DestroyWindow(window);
    return chosen;
}
