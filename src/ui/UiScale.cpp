/*
 * Holds the UI scale as a plain global, set by the window base and read by widgets, and the
 * display DPI factor computed once from the screen's device capabilities.
 */
#include "ui/UiScale.h"

#include <windows.h>

#include "sys/Win32Handle.h"
#include "ui/LayoutMath.h"

namespace {
double g_uiScale = 1.0;
}  // namespace

double CurrentUiScale() { return g_uiScale; }

void SetUiScale(double uiScale) { g_uiScale = uiScale; }

double DisplayDpiFactor() {
    static const double factor = [] {
        WindowDc screen(nullptr);
        return DpiFactorFromCaps(::GetDeviceCaps(screen.Get(), DESKTOPHORZRES), ::GetDeviceCaps(screen.Get(), HORZRES),
                                 ::GetDeviceCaps(screen.Get(), LOGPIXELSX));
    }();
    return factor;
}
